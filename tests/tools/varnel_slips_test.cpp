// Varnel and slips of the keyboard: an output that is an input or a disc file of the other kind,
// extra names, sample files of another disc, padding values that are no number.
#include "tests/disc/mpls/mpls_sample.h"
#include "tests/disc/sound/sound_writer.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{

// Every entry under dir with its bytes (a link with its target), to show what a run changed.
std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = e.path().string().substr(dir.size() + 1);
        if (e.is_symlink())
            files[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[rel] = ReadFile(e.path().string());
        else if (!e.is_directory())
            files[rel] = "(special)";
    }
    return files;
}

struct Case {
    std::string line; // a shell command line, where v runs varnel
    int status;
    std::string err; // "usage" for the banner and the usage text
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
        if (c.err == "usage") {
            EXPECT_TRUE(IsBanner("Varnel", r.err)) << c.line << "\n" << r.err;
            EXPECT_EQ(r.out, usage) << c.line;
        } else {
            EXPECT_EQ(r.err, c.err) << c.line;
        }
        if (c.status != 0) {
            EXPECT_TRUE(Snapshot(d.Path()) == before) << c.line;
        }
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
    ASSERT_EQ(RunVarnel({"x.mpls", "e.json"}, "", d.Path()).status, 0);
    const std::string json = ReadFile(d.File("e.json"));
    WriteFile(d.File("blank.json"), " \r\n\t" + json);
    ASSERT_TRUE(symlink("x.mpls", d.File("lx.mpls").c_str()) == 0 &&
                link(d.File("x.mpls").c_str(), d.File("hx.mpls").c_str()) == 0 &&
                symlink("e.json", d.File("le.json").c_str()) == 0 &&
                link(d.File("e.json").c_str(), d.File("he.json").c_str()) == 0 &&
                mkfifo(d.File("fifo").c_str(), 0644) == 0);
    const std::string input = "it is the input file", json_file = "it is a JSON file";
    std::vector<Case> cases = {
        {"v x.mpls x.mpls", 1, Refused("x.mpls", input)},
        {"v x.mpls lx.mpls", 1, Refused("lx.mpls", input)},
        {"v lx.mpls hx.mpls", 1, Refused("hx.mpls", input)},
        {"v x.mpls /dev/stdout >>hx.mpls", 1, Refused("/dev/stdout", input)},
        {"v -reverse e.json e.json", 1, Refused("e.json", input)},
        {"v -reverse le.json he.json", 1, Refused("he.json", input)},
        {"v -reverse - le.json <he.json", 1, Refused("le.json", input)},
        {"v -reverse - e.json <x.mpls", 1, Refused("e.json", json_file)},
        {"v -reverse e.json blank.json", 1, Refused("blank.json", json_file)},
        // A glob; more names than the usage shows.
        {"v *.mpls", 1, "usage"},
        {"v -reverse e.json a.mpls b.mpls", 1, "usage"},
        {"v -selftest x.mpls hx.mpls", 1, "usage"},
        // Pipes and devices are written as before, never read.
        {"v x.mpls fifo & cat fifo >got.json; wait $!", 0, ""},
        {"v -reverse e.json /dev/stdout | cat >got.mpls", 0, ""},
        {"v x.mpls /dev/null", 0, ""},
    };
    // Each type code marks a disc file, which JSON never replaces; nor does the self-test's.
    for (const std::string code : {"MPLS", "HDMV", "BDJO", "MOBJ", "INDX", "BCLK", "BDID"}) {
        WriteFile(d.File(code + ".bin"), code + "0200");
        cases.push_back({"v x.mpls " + code + ".bin", 1,
                         Refused(code + ".bin", "it is a disc navigation file")});
    }
    WriteFile(d.File("x.json"), ReadFile(d.File("x.mpls")));
    cases.push_back({"v -selftest x.mpls", 1, Refused("x.json", "it is a disc navigation file")});
    Check(d, cases);
    EXPECT_TRUE(ReadFile(d.File("got.json")) == json);
    EXPECT_TRUE(ReadFile(d.File("got.mpls")) == ReadFile(d.File("x.mpls")));

    // What a rerun meets is written over: JSON over JSON, a disc file over a disc file, and
    // a self-test over its own files or a file of no known kind.
    unlink(d.File("x.json").c_str());
    WriteFile(d.File("x.from_json.mpls"), std::string("mpls"));
    Check(d, {{"v x.mpls e.json", 0, ""},
              {"v -reverse e.json MPLS.bin", 0, ""},
              {"v -selftest x.mpls >/dev/null", 0, ""},
              {"v -selftest -reverse x.mpls unused >/dev/null", 0, ""}});
    EXPECT_TRUE(ReadFile(d.File("MPLS.bin")) == ReadFile(d.File("x.mpls")));
    WriteFile(d.File("x.from_json.mpls"), json);
    Check(d, {{"v -selftest x.mpls", 1, Refused("x.from_json.mpls", json_file)}});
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
    ASSERT_EQ(mkdir(d.File("mine").c_str(), 0755), 0);
    WriteFile(d.File("mine/sound_000.wav"), std::string("my own recording"));
    const std::string other   = "a different file of that name exists";
    const std::string refused = "Cannot create \"sound_001.wav\": " + other;
    Check(d, {{"v a.bdmv a.json", 0, ""},
              {"v a.bdmv a.json", 0, ""},
              {"v -selftest a.bdmv >/dev/null", 0, ""},
              {"v b.bdmv b.json", 1, refused + "\nParse failed: b.bdmv\n"},
              {"v -selftest b.bdmv", 1, refused + "\nParse failed: b.bdmv\n"},
              {"v b.bdmv mine/b.json", 1,
               "Cannot create \"mine/sound_000.wav\": " + other + "\nParse failed: b.bdmv\n"},
              {"v -reverse a.json a2.bdmv", 0, ""}});
    EXPECT_TRUE(ReadFile(d.File("a2.bdmv")) == ReadFile(d.File("a.bdmv")));

    // Disc b beside its own samples; a missing one is named by the path tried.
    ASSERT_EQ(mkdir(d.File("b").c_str(), 0755), 0);
    Check(d, {{"v b.bdmv b/b.json", 0, ""}, {"v b.bdmv b/b.json", 0, ""}});
    ASSERT_EQ(unlink(d.File("b/sound_002.wav").c_str()), 0);
    Check(d, {{"v -reverse b/b.json b2.bdmv", 1,
               "Cannot open file b/sound_002.wav!\nSave failed: b2.bdmv\n"}});
}

TEST(VarnelSlips, PaddingIsAWholeDecimalOrHexadecimalNumber)
{
    TempDir d;
    WriteFile(d.File("x.mpls"), mpls_writer::PlaylistFile(mpls_writer::SamplePlaylist()));
    ASSERT_EQ(RunVarnel({"x.mpls", "s.json"}, "", d.Path()).status, 0);
    // Each value that is taken builds what its decimal form builds.
    for (auto [value, decimal] : std::vector<std::pair<std::string, std::string>>{
             {"0x800", "2048"}, {"0X1f", "31"}, {"0010", "10"}, {"0x0", "0"}}) {
        Check(d, {{"v -reverse s.json -padding " + value + " v.mpls", 0, ""},
                  {"v -reverse s.json -padding " + decimal + " d.mpls", 0, ""}});
        EXPECT_TRUE(ReadFile(d.File("v.mpls")) == ReadFile(d.File("d.mpls"))) << value;
    }
    EXPECT_TRUE(ReadFile(d.File("v.mpls")) == ReadFile(d.File("x.mpls")));
    std::vector<Case> cases;
    for (const std::string bad :
         {"2K", "abc", "1e3", "''", "-1", "+16", "' 16'", "16.0", "0x", "0x1g", "4294967296",
          "0x100000000", "99999999999999999999", "-reverse"}) {
        cases.push_back({"v -reverse s.json -padding " + bad + " w.mpls", 1, "usage"});
        cases.push_back({"v -padding " + bad + " x.mpls f.json", 1, "usage"});
    }
    cases.push_back({"v -selftest x.mpls -padding", 1, "usage"});
    Check(d, cases);
}
