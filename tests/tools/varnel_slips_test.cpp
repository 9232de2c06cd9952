// Varnel and slips of the keyboard: an output that is an input or a disc file of the other kind,
// extra names, sample files of another disc, hand-edited JSON that does not fit, padding values
// that are no number.
#include "tests/disc/mpls/mpls_sample.h"
#include "tests/disc/sound/sound_writer.h"
#include "tests/support/json_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace testing_support;

namespace
{

struct Case {
    std::string line; // a shell command line, where v runs varnel
    int status;
    std::string err; // "<banner>": the banner, and the usage text on standard output
};

// Runs each case in d and checks its status and messages; a run that fails leaves every file
// as it was.
void Check(const TempDir& d, const std::vector<Case>& cases)
{
    const std::string usage = RunVarnel({}).out;
    for (const Case& c : cases) {
        const auto before = Snapshot(d.Path());
        RunResult r =
            Run("/bin/sh", {"-c", "v() { '" VARNEL_EXE "' \"$@\"; }; " + c.line}, "", d.Path());
        EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.err;
        EXPECT_EQ(ReplaceBanners(r.err, "Varnel - version 2.20 (build: "), c.err) << c.line;
        EXPECT_EQ(r.out, c.err == "<banner>" ? usage : "") << c.line;
        EXPECT_TRUE(c.status == 0 || Snapshot(d.Path()) == before) << c.line;
    }
}

std::string Refused(const std::string& name, const std::string& why)
{
    return "Cannot create \"" + name + "\": " + why + "\nSave failed: " + name + "\n";
}

} // namespace

TEST(VarnelSlips, OutputThatIsAnInputOrADiscFileOfTheOtherKind)
{
    TempDir d;
    WriteFile(d.File("x.mpls"), mpls_writer::PlaylistFile(mpls_writer::SamplePlaylist()));
    const std::string input = "it is the input file", disc = "it is a disc navigation file";
    std::vector<Case> cases = {
        // Links of each file; a disc file named as the self-test's JSON output, a JSON file as
        // its binary one.
        {"v x.mpls e.json && ln -s x.mpls lx.mpls && ln x.mpls hx.mpls && ln -s e.json le.json "
         "&& ln e.json he.json && { printf ' \\r\\n\\t'; cat e.json; } >blank.json && "
         "cp x.mpls x.json && cp x.mpls y.mpls && cp e.json y.from_json.mpls && "
         "printf 'RIFF\\0\\0\\0\\0WAVE' >s.wav",
         0, ""},
        {"v x.mpls x.mpls", 1, Refused("x.mpls", input)},
        {"v lx.mpls hx.mpls", 1, Refused("hx.mpls", input)},
        {"v -reverse e.json e.json", 1, Refused("e.json", input)},
        {"v -reverse - le.json <he.json", 1, Refused("le.json", input)},
        {"v -reverse e.json blank.json", 1, Refused("blank.json", "it is a JSON file")},
        // A sample file, which both routes need beside the JSON.
        {"v -reverse e.json s.wav", 1, Refused("s.wav", "it is a sample file")},
        {"v x.mpls s.wav", 1, Refused("s.wav", "it is a sample file")},
        {"v -selftest x.mpls", 1, Refused("x.json", disc)},
        {"v -selftest y.mpls", 1, Refused("y.from_json.mpls", "it is a JSON file")},
        // A glob; more names than the usage shows.
        {"v *.mpls", 1, "<banner>"},
        {"v -selftest x.mpls hx.mpls", 1, "<banner>"},
        // Pipes and devices are written as before, never read. What a rerun meets is written
        // over: JSON over JSON, a disc file over a disc file, a self-test over its own files.
        {"v -reverse e.json /dev/stdout | cat >got.mpls && cmp got.mpls x.mpls", 0, ""},
        {"v x.mpls /dev/null && v x.mpls e.json && v -reverse e.json MPLS.bin && "
         "cmp MPLS.bin x.mpls && v -selftest -reverse lx.mpls unused >/dev/null && "
         "v -selftest lx.mpls >/dev/null",
         0, ""},
    };
    // Each type code marks a disc file, which JSON never replaces.
    for (const std::string code : {"MPLS", "HDMV", "BDJO", "MOBJ", "INDX", "BCLK", "BDID"}) {
        WriteFile(d.File(code + ".bin"), code + "0200");
        cases.push_back({"v x.mpls " + code + ".bin", 1, Refused(code + ".bin", disc)});
    }
    Check(d, cases);
}

TEST(VarnelSlips, SampleFilesOfAnotherDiscAreNeverReplaced)
{
    TempDir d;
    // Disc b's first sound is disc a's; its second is not, and it has a third.
    sound_writer::SoundFile a, b;
    a.sounds  = {{1, 1, 1, 0, 4}, {3, 1, 1, 4, 4}};
    a.samples = Hex("01020304 05060708");
    b.sounds  = {{1, 1, 1, 0, 4}, {3, 1, 1, 4, 4}, {1, 1, 1, 8, 2}};
    b.samples = Hex("01020304 0506ffff 0a0b");
    WriteFile(d.File("a.bdmv"), sound_writer::SoundBdmv(a));
    WriteFile(d.File("b.bdmv"), sound_writer::SoundBdmv(b));
    const std::string refused = "Cannot create \"sound_001.wav\": a different file of that name "
                                "exists\nParse failed: b.bdmv\n";
    // The same bytes again are fine; b's are refused, before any is written.
    Check(d, {{"v a.bdmv a.json && v -selftest a.bdmv >/dev/null", 0, ""},
              {"v b.bdmv b.json", 1, refused},
              {"v -selftest b.bdmv", 1, refused},
              {"v -reverse a.json a2.bdmv && cmp a2.bdmv a.bdmv", 0, ""}});
}

// Refused before anything is written: a number that is not a whole number or does not fit its
// field, named by its JSON path; a key given twice; text that is not JSON, with its line and
// column. Whole numbers however written, up to the field's edge, are taken.
TEST(VarnelSlips, ReverseRefusesJsonThatDoesNotFit)
{
    TempDir d;
    const std::string sample = std::string(TEST_DATA_DIR) + "/sample.mpls";
    ASSERT_EQ(RunVarnel({sample, "s.json"}, "", d.Path()).status, 0);
    const std::string json = ReadFile(d.File("s.json"));
    const std::string type = R"("PlayList_playback_type": 1,)", in = R"("IN_time": 90000,)",
                      app = "\"/MPLS/AppInfoPlayList/", item = "\"/MPLS/PlayList/PlayItem/0/",
                      inItem = "Failed to read JSON array element[0]!\nFailed to read PlayItem!\n",
                      inExt  = "Failed to read JSON array element[0]!\n",
                      syntax = "JSON syntax error at line ",
                      noSig  = "No valid signature was found!\n";
    const struct {
        std::string from, to, err; // from "": to is the whole text
    } edits[] = {
        {type, R"("PlayList_playback_type": 300,)",
         app + "PlayList_playback_type\": 300 does not fit 8 bits (0 to 255)\n"},
        {type, R"("PlayList_playback_type": -1,)",
         app + "PlayList_playback_type\": -1 does not fit 8 bits (0 to 255)\n"},
        {type, R"("PlayList_playback_type": 1.9,)",
         app + "PlayList_playback_type\": 1.9 is not a whole number\n"},
        {R"("stop_mask": 1,)", R"("stop_mask": 2,)",
         item + "UO_mask_table/stop_mask\": 2 does not fit 1 bit (0 to 1)\n" + inItem},
        {in, R"("IN_time": 18446744073709551616,)",
         item + "IN_time\": 1.8446744073709552e+19 does not fit 32 bits (0 to 4294967295)\n" +
             inItem},
        {"\"reserved_header\": [\n            0\n", "\"reserved_header\": [\n            0, 256\n",
         "\"/MPLS/reserved_header/1\": 256 does not fit 8 bits (0 to 255)\n"},
        {R"("video_format": "1080p",)", R"("video_format": "0x10",)",
         item + "STN_table/stream/0/video_format\": \"0x10\" does not fit 4 bits (0 to 15)\n" +
             inItem},
        {R"("ID1": 3,)", R"("ID1": 65539,)",
         "\"/MPLS/ExtensionData/0/ID1\": 65539 does not fit 16 bits (0 to 65535)\n" + inExt},
        {"5\n                ]", "256\n                ]",
         "\"/MPLS/ExtensionData/0/data_block/4\": 256 does not fit 8 bits (0 to 255)\n" + inExt},
        {type, type + R"( "a/b~c": 1, "a/b~c": 2,)", app + "a~1b~0c\": key given twice\n"},
        {"", "{\n  \"MPLS\": {\n    \"version_number\": \"0200\",\n  }\n}",
         syntax + "4, column 3: Missing a name for object member.\n" + noSig},
        {"", "{\"MPLS\": {/* note */}}",
         syntax + "1, column 11: Missing a name for object member.\n" + noSig},
        {"", json.substr(0, 1000), syntax + "28, column 52: Invalid value.\n" + noSig},
        {"", "{" + std::string(100000, '\n') + "  \"MPLS\": {},}",
         syntax + "100001, column 14: Missing a name for object member.\n" + noSig},
    };
    // The output is left as it was, or not made.
    WriteFile(d.File("old.mpls"), "old bytes");
    std::vector<Case> cases;
    for (const auto& e : edits) {
        const std::string name = "e" + std::to_string(cases.size()) + ".json";
        WriteFile(d.File(name), e.from.empty() ? e.to : Replaced(json, e.from, e.to));
        cases.push_back({"v -reverse " + name + (cases.size() % 2 ? " old.mpls" : " new.mpls"), 1,
                         e.err + "Parse failed: " + name + "\n"});
    }
    const std::string edge = R"("IN_time": 4294967295,)";
    WriteFile(d.File("whole.json"), Replaced(json, type, R"("PlayList_playback_type": 1.0,)"));
    WriteFile(d.File("edge.json"), Replaced(json, in, edge));
    cases.push_back({"v -reverse whole.json whole.mpls && cmp whole.mpls " + sample +
                         " && v -reverse edge.json edge.mpls && v edge.mpls edge.back",
                     0, ""});
    Check(d, cases);
    EXPECT_EQ(ReadFile(d.File("edge.back")), Replaced(json, in, edge));
}

TEST(VarnelSlips, PaddingIsAWholeDecimalOrHexadecimalNumber)
{
    TempDir d;
    WriteFile(d.File("x.mpls"), mpls_writer::PlaylistFile(mpls_writer::SamplePlaylist()));
    ASSERT_EQ(RunVarnel({"x.mpls", "s.json"}, "", d.Path()).status, 0);
    // Each value that is taken builds what its decimal form builds.
    std::vector<Case> cases;
    for (auto [value, decimal] : std::vector<std::pair<std::string, std::string>>{
             {"0x800", "2048"}, {"0X1f", "31"}, {"0010", "10"}})
        cases.push_back({"v -reverse s.json -padding " + value +
                             " v.mpls && v -reverse s.json "
                             "-padding " +
                             decimal + " d.mpls && cmp v.mpls d.mpls",
                         0, ""});
    for (const std::string bad :
         {"2K", "abc", "1e3", "''", "-1", "+16", "' 16'", "16.0", "0x", "0x1g", "4294967296",
          "0x100000000", "99999999999999999999", "-reverse"})
        cases.push_back({"v -reverse s.json -padding " + bad + " w.mpls", 1, "<banner>"});
    cases.push_back({"v -padding 2K x.mpls f.json", 1, "<banner>"});
    cases.push_back({"v -selftest x.mpls -padding", 1, "<banner>"});
    Check(d, cases);
}
