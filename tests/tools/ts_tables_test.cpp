// A video stream the tables leave out for a while, give its PID to audio, or name before a table
// in force does: tallis -delete -ts writes the elementary stream muxed and quenby lists its
// rows, from a file and from a pipe; ffmpeg demultiplexes the same where it can judge.
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(TsTables, VideoTheTablesLeaveOutOrGiveToAudioIsTheMuxedStream)
{
    TempDir dir;
    // Two MDPM streams; what must come out: m, m and b one after the other, m from unit 12 on.
    Generate(R"(
import ts
def marked(name, fixture, at, entries):
    m = g.sei_unit([g.mdpm_message(entries)])
    s = g.insert_units(g.read(FIXTURES + '/' + fixture + '.h264'), {i: [m] for i in at})[0]
    g.write(name, s)
    return s
m = marked('m.h264', 'base', (0, 12, 24),
           [(0x13, 0x12345678), (0x18, 0x02201708), (0x19, 0x24134510), (0xE0, 0x10113001)])
b = marked('b.h264', 'cavlc', (1, 7), [(0x18, 0x23201912), (0x19, 0x01020304), (0xE0, 0x01080042)])
g.write('joined.h264', m + b)
g.write('from12.h264', b''.join(ts.access_units(m)[12:]))
)",
             dir.Path());
    // ts.py mux options, the stream expected ("joined": the options mux b.h264, which follows
    // m.h264 muxed plainly, on the same video PID) and whether ffmpeg (which keeps a PID's first
    // stream type) demultiplexes the same.
    const struct {
        std::vector<std::string> options;
        std::string es;
        bool ffmpeg;
    } cases[] = {
        {{"--drop-program", "12", "--gap", "2"}, "m", true},
        {{"--drop-video", "12", "--gap", "2"}, "m", true},
        {{"--move-pmt", "12", "--pmt-delay", "1", "--delay-from", "1"}, "m", true},
        {{"--program", "2", "--pmt-delay", "2"}, "joined", true},
        {{"--move", "12", "--old-pid-audio"}, "m", false},
        {{"--move", "12", "--old-pid-audio", "--in-flight"}, "m", false},
        {{"--next-pmt", "--pmt-delay", "12", "--in-flight"}, "from12", false},
    };
    const bool ffmpeg = HaveProgram("ffmpeg");
    EXPECT_TRUE(ffmpeg || !OraclesRequired()) << "ffmpeg is required here";
    const std::string ts = dir.File("x.ts"), out = dir.File("out.h264");
    auto mux = [&](std::vector<std::string> options, const std::string& es) {
        options.insert(options.begin(), {std::string(GEN_DIR) + "/ts.py", "mux"});
        options.insert(options.end(), {dir.File(es), ts});
        EXPECT_EQ(testing_support::Run("/usr/bin/python3", options).status, 0);
        return ReadFile(ts);
    };
    for (const auto& c : cases) {
        for (const char* size : {"188", "192"}) {
            std::vector<std::string> options = c.options;
            options.insert(options.end(), {"--packet", size});
            const std::string what = c.options[0] + " " + c.options.back() + " " + size;
            if (c.es == "joined")
                WriteFile(ts, mux({"--packet", size}, "m.h264") + mux(options, "b.h264"));
            else
                mux(options, "m.h264");
            const std::string expected = dir.File(c.es + ".h264"), es = ReadFile(expected),
                              rows = RunQuenby({"-es", "-tab", "-hexdata", expected}).out;
            for (const std::string& input : {ts, std::string("/dev/stdin")}) {
                const std::string pipe = input == ts ? "" : ReadFile(ts);
                RunResult r =
                    testing_support::Run(TALLIS_EXE, {"-delete", "-ts", input, out}, pipe);
                EXPECT_EQ(r.status, 0) << what << " " << input << "\n" << r.err;
                EXPECT_TRUE(ReadFile(out) == es) << what << " " << input;
                r = testing_support::Run(QUENBY_EXE, {"-tab", "-hexdata", input}, pipe);
                EXPECT_EQ(r.status, 0) << what << " " << input << "\n" << r.err;
                EXPECT_EQ(r.out, rows) << what << " " << input;
            }
            if (c.ffmpeg && ffmpeg) {
                EXPECT_EQ(testing_support::Run("/usr/bin/env",
                                               {"ffmpeg", "-v", "error", "-y", "-i", ts, "-map",
                                                "0:v:0", "-c", "copy", "-f", "h264", out})
                              .status,
                          0);
                EXPECT_TRUE(ReadFile(out) == es) << what << " ffmpeg";
            }
        }
    }
}
