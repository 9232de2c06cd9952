// tallis and quenby given the wrong file: an input of the other kind or no stream at all, a glob
// over recordings, an .ofmd input without frame lines, a log on a file of the walk. Each case
// runs the real programs in a folder of generated streams; a refused run prints its exact lines,
// creates nothing and leaves every file as it was.
#include "tests/support/stream_support.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace testing_support;

namespace
{

struct Case {
    std::string command; // for /bin/sh, with tallis and quenby as functions
    int status;
    std::string err; // every banner as "<banner>"
    // The files the run writes, with their expected bytes; no other file may change.
    std::map<std::string, std::string> made = {};
    std::string out                         = "";
};

// The split-view scenario (base.avc, dep.mvc, two.ts in 192-byte packets, edited.ofmd and the
// outputs for it), the same views in 188-byte packets (two188.ts), files that hold no stream,
// and a FIFO.
class Folder : public TempDir
{
  public:
    Folder()
    {
        RunResult r = Sh("python3 " GEN_DIR "/mvc.py split . >/dev/null && python3 " GEN_DIR
                         "/ts.py mux --second-type 0x20 base.avc dep.mvc two188.ts && "
                         "printf 'see you at ten\\n' >notes.txt && : >empty && mkfifo fifo");
        EXPECT_EQ(r.status, 0) << r.err;
    }

    std::string Read(const std::string& name) const { return ReadFile(File(name)); }

    RunResult Sh(const std::string& command) const
    {
        return Run("/bin/sh",
                   {"-c", "tallis() { '" TALLIS_EXE "' \"$@\"; }; quenby() { '" QUENBY_EXE
                          "' \"$@\"; }; " +
                              command},
                   "", Path());
    }

    // Every entry: the bytes of a regular file, the kind of anything else.
    std::map<std::string, std::string> Entries() const
    {
        std::map<std::string, std::string> entries;
        DIR* d = opendir(Path().c_str());
        while (struct dirent* e = d ? readdir(d) : nullptr) {
            std::string name = e->d_name;
            struct stat st;
            if (name == "." || name == ".." || lstat(File(name).c_str(), &st) != 0)
                continue;
            entries[name] =
                S_ISREG(st.st_mode) ? Read(name) : "<" + std::to_string(st.st_mode) + ">";
        }
        if (d)
            closedir(d);
        return entries;
    }

    void Check(const std::vector<Case>& cases) const
    {
        for (const Case& c : cases) {
            auto before = Entries();
            RunResult r = Sh(c.command);
            EXPECT_EQ(r.status, c.status) << c.command;
            EXPECT_EQ(ReplaceBanners(ReplaceBanners(r.err, "Tallis - version 1.01 (build: "),
                                     "Quenby - version 2.00 (build: "),
                      c.err)
                << c.command;
            EXPECT_EQ(r.out, c.out) << c.command;
            auto after = Entries();
            for (const auto& [name, bytes] : c.made) {
                EXPECT_TRUE(after.count(name) && after[name] == bytes) << c.command << ": " << name;
                if (!before.count(name))
                    before[name] = after[name];
                after[name] = before[name];
                unlink(File(name).c_str()); // the next case begins without it
            }
            EXPECT_TRUE(after == before) << c.command << ": a file changed";
        }
    }
};

// tallis's error line, and the line that says why the file was refused.
std::string Refused(const std::string& what, const std::string& file, const std::string& reason)
{
    return "<banner>ERROR: tallis - cannot " + what + " " + file + "\nERROR: tallis - " + reason +
           "\n\n";
}

std::string QuenbyRefused(const std::string& error, const std::string& reason)
{
    return "ERROR: " + error + "\nERROR: " + reason + "\n\n";
}

} // namespace

TEST(InputRefusals, AnInputOfTheOtherKind)
{
    Folder d;
    // An elementary stream whose byte 4 is the sync byte (an SPS with nal_ref_idc 2): one
    // packet's sync byte is not a transport stream. The first 200 bytes of one: a packet and the
    // sync byte of the next.
    d.Sh("printf '\\0\\0\\0\\1\\107' >lead47.h264 && cat dep.mvc >>lead47.h264 && "
         "head -c 200 two188.ts >short.ts");
    const std::string lead47 = d.Read("lead47.h264"), deleted = d.Read("dep.delete.out");
    const std::string add   = "is a transport stream: add -ts",
                      leave = "is not a transport stream: leave out -ts";
    d.Check({
        {"tallis -delete two188.ts out.m2ts", 101,
         Refused("open file", "two188.ts", "two188.ts " + add)},
        {"tallis -gop two.ts", 101, Refused("open file", "two.ts", "two.ts " + add)},
        {"tallis -extract short.ts out.ofmd", 101,
         Refused("open file", "short.ts", "short.ts " + add)},
        // Both inputs of the four-file insert.
        {"tallis -insert two.ts dep.mvc edited.ofmd out.mvc", 101,
         Refused("open file", "two.ts", "two.ts " + add)},
        {"tallis -insert base.avc two188.ts edited.ofmd out.mvc", 101,
         Refused("open file", "two188.ts", "two188.ts " + add)},
        {"tallis -ts -delete dep.mvc out.mvc", 101,
         Refused("open file", "dep.mvc", "dep.mvc " + leave)},
        {"tallis -ts -replace lead47.h264 edited.ofmd out.mvc", 101,
         Refused("open file", "lead47.h264", "lead47.h264 " + leave)},
        {"tallis -ts -insert base.avc edited.ofmd out.mvc", 101,
         Refused("open file", "base.avc", "base.avc " + leave)},
        {"quenby -es two188.ts", 101,
         QuenbyRefused("Cannot open file!", "two188.ts is a transport stream: leave out -es")},
        {"quenby dep.mvc out.txt", 101,
         QuenbyRefused("Cannot open file!", "dep.mvc is not a transport stream: add -es")},
        // A pipe and a FIFO are judged by their first bytes.
        {"cat two.ts | tallis -delete /dev/stdin out.mvc", 101,
         Refused("open file", "/dev/stdin", "/dev/stdin " + add)},
        {"cat dep.mvc >fifo 2>/dev/null & quenby fifo; s=$?; wait; exit $s", 101,
         QuenbyRefused("Cannot open file!", "fifo is not a transport stream: add -es")},
        // What is of the kind read: the bytes judged are read as well.
        {"cat two.ts | tallis -ts -delete /dev/stdin out.mvc", 0, "", {{"out.mvc", deleted}}},
        {"cat two188.ts >fifo & tallis -ts -delete fifo out.mvc", 0, "", {{"out.mvc", deleted}}},
        {"cat lead47.h264 >fifo & tallis -delete fifo out.mvc",
         0,
         "",
         {{"out.mvc", lead47.substr(0, 5) + deleted}}},
        {"tallis -ts -delete short.ts out.mvc", 0, "", {{"out.mvc", ""}}},
        {"cat two188.ts | quenby /dev/stdin", 0, ""},
    });
}

TEST(InputRefusals, AnInputThatIsNoStream)
{
    Folder d;
    // A start code (00 00 00 01) whose 01 is the last byte of the first 4 MiB, or one later.
    d.Sh(
        "cp dep.mvc keep.mvc && for n in 4194300 4194301; do "
        "head -c $n /dev/zero | tr '\\0' '\\377' >junk$n.h264 && cat base.avc >>junk$n.h264; done");
    const std::string none = "is not an H.264 stream", gops = "0\t12\n12\t12\n24\t6\n";
    d.Check({
        // Arguments in the wrong order, or the wrong file: the .ofmd or text is no stream.
        {"tallis -extract edited.ofmd dep.mvc", 101,
         Refused("open file", "edited.ofmd", "edited.ofmd " + none)},
        {"tallis -delete notes.txt keep.mvc", 101,
         Refused("open file", "notes.txt", "notes.txt " + none)},
        {"tallis -replace edited.ofmd dep.mvc out.mvc", 101,
         Refused("open file", "edited.ofmd", "edited.ofmd " + none)},
        {"tallis -insert base.avc edited.ofmd dep.mvc out.mvc", 101,
         Refused("open file", "edited.ofmd", "edited.ofmd " + none)},
        {"tallis -insert notes.txt dep.mvc edited.ofmd out.mvc", 101,
         Refused("open file", "notes.txt", "notes.txt " + none)},
        {"tallis -gop empty", 101, Refused("open file", "empty", "empty " + none)},
        {"quenby -es notes.txt out.txt", 101,
         QuenbyRefused("Cannot open file!", "notes.txt " + none)},
        {"quenby -es /dev/null", 101, QuenbyRefused("Cannot open file!", "/dev/null " + none)},
        {"cat notes.txt >fifo & tallis -delete fifo out.mvc", 101,
         Refused("open file", "fifo", "fifo " + none)},
        // The first 4 MiB are searched, from a file or a pipe; what is searched is read too.
        {"tallis -gop junk4194300.h264", 0, "", {}, gops},
        {"cat junk4194300.h264 | tallis -gop /dev/stdin", 0, "", {}, gops},
        {"tallis -gop junk4194301.h264", 101,
         Refused("open file", "junk4194301.h264", "junk4194301.h264 " + none)},
        {"cat junk4194301.h264 | tallis -gop /dev/stdin", 101,
         Refused("open file", "/dev/stdin", "/dev/stdin " + none)},
    });
}

TEST(InputRefusals, AGlobOverRecordings)
{
    Folder d;
    d.Sh("for n in 0 1 2; do cp two.ts 0000$n.MTS; done && cp notes.txt old.txt && "
         "cp edited.ofmd old.ofmd");
    const std::string usage  = ReplaceBanners(RunQuenby({}).err, "Quenby - version 2.00 (build: "),
                      video  = "is a video stream",
                      header = RunQuenby({"-tab", d.File("two.ts")}).out;
    d.Check({
        // More names than the usage names.
        {"quenby *.MTS", 1, usage},
        {"quenby -tab 00000.MTS 00001.MTS 00002.MTS", 1, usage},
        // No listing, .ofmd output or log replaces a video stream.
        {"quenby 00000.MTS 00001.MTS", 102,
         QuenbyRefused("Cannot create file!", "00001.MTS " + video)},
        {"quenby -es dep.mvc base.avc", 102,
         QuenbyRefused("Cannot create file!", "base.avc " + video)},
        {"tallis -extract dep.mvc 00001.MTS", 234,
         Refused("create file", "00001.MTS", "00001.MTS " + video)},
        {"tallis -extract dep.mvc base.avc", 234,
         Refused("create file", "base.avc", "base.avc " + video)},
        {"tallis -delete dep.mvc out.mvc -log 00002.MTS", 102,
         Refused("create file", "00002.MTS", "00002.MTS " + video)},
        // Any other listing that cannot be created names its file.
        {"quenby -es dep.mvc no/out.txt", 102,
         QuenbyRefused("Cannot create file!", "cannot create file no/out.txt")},
        // Text is replaced as before.
        {"quenby -tab two.ts old.txt", 0, "", {{"old.txt", header}}},
        {"tallis -extract dep.mvc old.ofmd", 0, "", {{"old.ofmd", d.Read("dep.extract.ofmd")}}},
    });
}

TEST(InputRefusals, OfmdInputWithoutFrameLinesAndTheLog)
{
    Folder d;
    d.Sh("cp notes.txt old.txt");
    const std::string clamped =
        "<banner>WARNING: tallis - offset -150 at frame 0 clamped to -127\n";
    const std::string replaced = d.Read("dep.replace.out");
    d.Check({
        // An .ofmd input without a frame line: a text given by mistake, or nothing.
        {"tallis -replace dep.mvc empty out.mvc", 233,
         Refused("open file", "empty", "empty holds no frame line")},
        {"tallis -insert base.avc dep.mvc notes.txt out.mvc", 233,
         Refused("open file", "notes.txt", "notes.txt holds no frame line")},
        {"printf ';PTS: 5\\n;frames in GOP: 3\\n' | tallis -replace dep.mvc '' out.mvc", 233,
         Refused("open file", "", "standard input holds no frame line")},
        // A log on an input or the output, by any name, existing or not.
        {"tallis -delete dep.mvc out.mvc -log dep.mvc", 102,
         "<banner>ERROR: tallis - cannot create file dep.mvc\n\n"},
        {"tallis -delete dep.mvc out.mvc -log ./out.mvc", 102,
         "<banner>ERROR: tallis - cannot create file ./out.mvc\n\n"},
        {"tallis -delete dep.mvc old.txt -log old.txt", 102,
         "<banner>ERROR: tallis - cannot create file old.txt\n\n"},
        {"tallis -replace dep.mvc edited.ofmd out.mvc -log edited.ofmd", 102,
         "<banner>ERROR: tallis - cannot create file edited.ofmd\n\n"},
        {"tallis -insert base.avc dep.mvc edited.ofmd out.mvc -log base.avc", 102,
         "<banner>ERROR: tallis - cannot create file base.avc\n\n"},
        // A log cut short is reported after the run, whose output and status stay.
        {"tallis -delete dep.mvc out.mvc -log /dev/full",
         0,
         "<banner>ERROR: tallis - incomplete log left in /dev/full\n\n",
         {{"out.mvc", d.Read("dep.delete.out")}}},
        {"ulimit -f 0; tallis -delete dep.mvc /dev/null -log out.log",
         0,
         "<banner>ERROR: tallis - incomplete log left in out.log\n\n",
         {{"out.log", ""}}},
        {"tallis -replace dep.mvc edited.ofmd out.mvc -log >/dev/full",
         0,
         clamped + "<banner>ERROR: tallis - incomplete log left in standard output\n\n",
         {{"out.mvc", replaced}}},
    });
}
