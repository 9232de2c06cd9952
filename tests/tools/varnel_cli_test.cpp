// Varnel's command line: argument scan, route choice, texts, exit statuses and the self-test.
#include "tests/disc/bdjo/bdjo_writer.h"
#include "tests/disc/clpi/clpi_writer.h"
#include "tests/disc/mpls/mpls_sample.h"
#include "tests/disc/sound/sound_writer.h"
#include "tests/disc/title_writer.h"
#include "tests/support/test_support.h"
#include "tools/convert/self_test.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testing_support;

namespace
{

const char* const kUsage =
    "Usage:\n"
    "  varnel          infile.mpls   [outfile.json]\n"
    "  or\n"
    "  varnel -reverse infile.json|- [-padding n] outfile.mpls\n"
    "  or\n"
    "  varnel -selftest [-padding n] testfile.mpls\n"
    "\n"
    "where - (dash)    means use of standard input for .json file/stream input\n"
    "      -padding n  inserts padding zeros between .mpls sections\n"
    "                  for alignment modulo n bytes\n"
    "      -selftest   validates conversion process and creates files:\n"
    "                   testfile.json\n"
    "                   testfile.from_mpls.mpls\n"
    "                   testfile.from_json.mpls\n"
    "                   testfile.from_json.json\n"
    "\n"
    "Program converts files xxxxx.mpls, xxxxx.clpi, xxxxx.bdjo,\n"
    "                       MovieObject.bdmv, index.bdmv and sound.bdmv\n"
    "\n";

} // namespace

// Running with no arguments is not an error: status 0, the banner on standard error and the whole
// usage text on standard output.
TEST(VarnelCli, BannerAndUsage)
{
    RunResult r = RunVarnel({});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(IsBanner("Varnel", r.err)) << r.err;
    EXPECT_EQ(r.out, kUsage);

    // Incomplete arguments: the same texts and status 1.
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"-reverse"},
                                               {"-reverse", "in.json"},
                                               {"-selftest"},
                                               {"-selftest", "-reverse", "x.mpls"},
                                               {"-padding", "4"},
                                               {"-bogus"}}) {
        // Each argument set lacks something the route needs, so every run must give status 1 with
        // the same banner and usage text. args[0] labels a failing case.
        RunResult u = RunVarnel(args);
        EXPECT_EQ(u.status, 1) << args[0];
        EXPECT_TRUE(IsBanner("Varnel", u.err)) << u.err;
        EXPECT_EQ(u.out, kUsage);
    }
}

TEST(VarnelCli, RouteChoiceAndMessages)
{
    // Each run gets the scratch directory as its working directory, so relative names such as
    // in.bin and out.json resolve inside it.
    TempDir d;
    // Unknown options are ignored; the forward route runs.
    WriteFile(d.File("in.bin"), std::string("ABCDxx"));
    // "-whatever" is skipped, so in.bin and out.json become the forward input and output. The
    // first four bytes "ABCD" match none of the seven listed type codes, so parsing fails before
    // any output is created, as the last check confirms.
    RunResult r = RunVarnel({"-whatever", "in.bin", "out.json"}, "", d.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "failed signature match:\nfound    \"ABCD\"\nexpected \"MPLS\"\n"
                     "      or \"HDMV\"\n      or \"BDJO\"\n      or \"MOBJ\"\n      or \"INDX\"\n"
                     "      or \"BCLK\"\n      or \"BDID\"\nParse failed: in.bin\n");
    EXPECT_FALSE(FileExists(d.File("out.json")));

    // A file shorter than a type code shows only the bytes that exist.
    WriteFile(d.File("short"), std::string("AB"));
    // A two-byte file gives only "AB" after "found", not four characters.
    r = RunVarnel({"short"}, "", d.Path());
    EXPECT_NE(r.err.find("found    \"AB\"\n"), std::string::npos) << r.err;

    // "-" as forward input names no file.
    r = RunVarnel({"-"}, "", d.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to open \nParse failed: \n");

    r = RunVarnel({"missing.mpls"}, "", d.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to open missing.mpls\nParse failed: missing.mpls\n");
    // Opening "." as a directory fails with the same message as a missing file.
    r = RunVarnel({"."}, "", d.Path());
    EXPECT_EQ(r.err, "Failed to open .\nParse failed: .\n") << "a directory is refused";

    // Options match in any case.
    r = RunVarnel({"-REVERSE", "missing.json", "-Padding", "4", "out.mpls"}, "", d.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to open missing.json\nParse failed: missing.json\n");
}

TEST(VarnelCli, ReverseRouteJsonFrame)
{
    TempDir d;
    // Sends the JSON through standard input by naming "-" as the input. Empty text is sent as a
    // single space instead.
    auto reverse = [&](const std::string& json) {
        return RunVarnel({"-reverse", "-", "out.bin"}, json.empty() ? std::string(" ") : json,
                         d.Path());
    };
    const std::string noSig = "No valid signature was found!\nParse failed: \n";
    // The top-level key "mpls" does not equal "MPLS", so no type code is found.
    EXPECT_EQ(reverse("{\"mpls\":{}}").err, noSig) << "type codes are case-sensitive";
    // The text "{\"MPLS\":" is eight characters long, so column 9 is just past its end, where a
    // value was expected. The syntax message comes before the no-signature message.
    EXPECT_EQ(reverse("{\"MPLS\":").err,
              "JSON syntax error at line 1, column 9: Invalid value.\n" + noSig)
        << "broken JSON";
    EXPECT_EQ(reverse("[1,2]").err, noSig);
    // Deep nesting is parsed without recursion.
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    RunResult r      = reverse(deep);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, noSig);
    EXPECT_FALSE(FileExists(d.File("out.bin")));

    // The same failure from a named file puts that file's name after "Parse failed:", where
    // standard input gave an empty name.
    WriteFile(d.File("in.json"), std::string("{}"));
    r = RunVarnel({"-reverse", "in.json", "out.bin"}, "", d.Path());
    EXPECT_EQ(r.err, "No valid signature was found!\nParse failed: in.json\n");
}

TEST(VarnelCli, SelfTestNames)
{
    // Applies ReplaceExtension to a copy of the name and returns it. The cases show that a dot
    // before the last '/' or '\\' is not an extension, so the suffix is appended. Only the last
    // extension is replaced, so "x.y.clpi" keeps ".y".
    auto names = [](std::string t, const char* suffix) {
        ReplaceExtension(t, suffix);
        return t;
    };
    EXPECT_EQ(names("testfile.mpls", ".json"), "testfile.json");
    EXPECT_EQ(names("dir.v2/testfile", ".json"), "dir.v2/testfile.json");
    EXPECT_EQ(names("a.b\\name", ".json"), "a.b\\name.json");
    EXPECT_EQ(names("x.y.clpi", ".from_json.clpi"), "x.y.from_json.clpi");

    TempDir d;
    // A test file whose JSON name is itself is refused and left untouched.
    WriteFile(d.File("x.json"), std::string("{\"MPLS\":{}}"));
    // The JSON name for x.json is x.json itself, so the self-test refuses to create it. It reports
    // "Save failed", exits with status 1 and leaves the input's bytes as they were.
    RunResult r = RunVarnel({"-selftest", "x.json"}, "", d.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot create \"x.json\": it is the input file\nSave failed: x.json\n");
    EXPECT_EQ(ReadFile(d.File("x.json")), "{\"MPLS\":{}}");
}

TEST(VarnelCli, SelfTestOfEveryKindFindsEveryPairIdentical)
{
    TempDir d;
    // These are minimal inputs of each kind: one BD-J application, one movie object holding one
    // command, and one sound with four sample bytes.
    bdjo_writer::Bdjo bdjo;
    bdjo.apps = {bdjo_writer::App()};
    title_writer::MovieObjects objects;
    objects.objects = {{1, 0, 0, 0, {{title_writer::Op(1, 0, 1, 0, 0, 1), 2, 0}}}};
    sound_writer::SoundFile sound;
    sound.sounds  = {{1, 1, 1, 0, 4}};
    sound.samples = Hex("01020304");
    // Each entry gives a base name, an extension and the bytes of one file kind. The "id" file is
    // built directly as the text "BDID0200" followed by 96 zero bytes.
    const struct {
        std::string base, ext;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"s", "mpls", mpls_writer::PlaylistFile(mpls_writer::SamplePlaylist())},
        {"c", "clpi", clpi_writer::ClipFile(clpi_writer::SampleClip())},
        {"00000", "bdjo", bdjo_writer::BdjoFile(bdjo)},
        {"index", "bdmv", title_writer::IndexFile(title_writer::Index())},
        {"MovieObject", "bdmv", title_writer::MovieObjectFile(objects)},
        {"sound", "bdmv", sound_writer::SoundBdmv(sound)},
        {"id", "bdmv", FieldWriter().Text("BDID0200").Zeros(96).Data()},
    };
    for (const auto& f : files) {
        // n is the size of the test file in bytes. It is also the size every rebuilt file must
        // report.
        const std::string b = f.base, e = f.ext, n = std::to_string(f.bytes.size());
        WriteFile(d.File(b + "." + e), f.bytes);
        RunResult r = RunVarnel({"-selftest", b + "." + e}, "", d.Path());
        EXPECT_EQ(r.status, 0) << b;
        EXPECT_EQ(r.err, "") << b;
        // j is the size of the JSON the self-test wrote. The JSON rebuilt from the JSON must
        // report the same size.
        const std::string j = std::to_string(ReadFile(d.File(b + ".json")).size());
        // The report is made of three groups in this order: the two JSON files; the test file
        // against each rebuilt file; then the two rebuilt files against each other. For s.mpls of
        // n bytes, one line reads "s.mpls (n) and s.from_mpls.mpls (n) are identical."
        EXPECT_EQ(r.out, "\n" + b + ".json (" + j + ") and " + b + ".from_json.json (" + j +
                             ") are identical.\n\n" + b + "." + e + " (" + n + ") and " + b +
                             ".from_" + e + "." + e + " (" + n + ") are identical.\n" + b + "." +
                             e + " (" + n + ") and " + b + ".from_json." + e + " (" + n +
                             ") are identical.\n\n" + b + ".from_" + e + "." + e + " (" + n +
                             ") and " + b + ".from_json." + e + " (" + n + ") are identical.\n\n");
    }
    // The sound's samples are written beside the JSON.
    EXPECT_EQ(ReadFile(d.File("sound_000.wav")), ToString(sound_writer::Wave(1, sound.samples)));
}

TEST(VarnelCli, PipesAndDirectoriesAsInput)
{
    TempDir d;
    // The reverse route refuses a directory as input with the same messages as the forward route.
    RunResult r = RunVarnel({"-reverse", ".", "out.bin"}, "", d.Path());
    EXPECT_EQ(r.err, "Failed to open .\nParse failed: .\n");

    // A FIFO is read to its end, on both routes.
    ASSERT_EQ(mkfifo(d.File("json.fifo").c_str(), 0600), 0);
    std::thread writer([&] { WriteFile(d.File("json.fifo"), std::string("{\"none\": 1}")); });
    r = RunVarnel({"-reverse", "json.fifo", "out.bin"}, "", d.Path());
    writer.join();
    // The message shows the JSON was read and parsed. The key "none" is not a type code.
    EXPECT_EQ(r.err, "No valid signature was found!\nParse failed: json.fifo\n");

    ASSERT_EQ(mkfifo(d.File("bin.fifo").c_str(), 0600), 0);
    // These 100000 bytes are more than one write into a pipe usually holds at once. The writer
    // thread can only finish if varnel keeps reading.
    std::string bytes(100000, 'x');
    std::thread writer2([&] { WriteFile(d.File("bin.fifo"), bytes); });
    r = RunVarnel({"bin.fifo"}, "", d.Path());
    writer2.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("found    \"xxxx\"\n"), std::string::npos) << r.err;
}

TEST(VarnelCli, OutputsThatArePipesBehindAPath)
{
    TempDir d;
    const std::vector<uint8_t> mpls = mpls_writer::PlaylistFile(mpls_writer::SamplePlaylist());
    WriteFile(d.File("s.mpls"), mpls);
    // With no output name, the forward route writes the JSON to standard output. That text is the
    // reference for the later runs.
    const std::string json = RunVarnel({"s.mpls"}, "", d.Path()).out;
    ASSERT_NE(json, "");
    WriteFile(d.File("s.json"), json);
    // The commands are run by bash because they use process substitution, ">(...)".
    auto shell = [&](const std::string& command) {
        return testing_support::Run("/bin/bash", {"-c", command}, "", d.Path());
    };
    // /dev/stdout is a link to /proc/self/fd/1, whose own link text is "pipe:[N]".
    RunResult r = shell(VARNEL_EXE " s.mpls /dev/stdout | cat");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == json) << r.out.size() << " bytes";
    r = shell(VARNEL_EXE " -reverse s.json /dev/stdout | cat");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == ToString(mpls)) << r.out.size() << " bytes";
    // ">(cat >copy.json)" gives varnel a path to a pipe. "wait $!" waits for that cat to finish,
    // so copy.json is complete before it is read.
    r = shell(VARNEL_EXE " s.mpls >(cat >copy.json); wait $!");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ReadFile(d.File("copy.json")) == json);
    // No hidden entries may remain in the directory after the writes through pipes.
    EXPECT_EQ(HiddenEntries(d.Path()), "");
    // Through /proc/self/fd/1 to a regular file whose path is longer than the 64 bytes that
    // /proc gives as the size of its links.
    const std::string deep = std::string(70, 'd');
    ASSERT_EQ(mkdir(d.File(deep).c_str(), 0755), 0);
    r = shell(VARNEL_EXE " s.mpls /dev/stdout >" + deep + "/deep.json");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ReadFile(d.File(deep + "/deep.json")) == json);
    // A directory is still refused.
    r = RunVarnel({"s.mpls", "."}, "", d.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to create .\nCannot create \".\": Is a directory\nSave failed: .\n");
}

TEST(VarnelCli, SampleFilesBesideTheFileTheJsonNameLeadsTo)
{
    // Each run has a folder of the test mounted over /dev in a mount namespace of its own, so a
    // sample file that goes astray lands there and never in the real /dev.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a private mount namespace";
    TempDir d;
    const std::string dev = d.File("dev");
    ASSERT_EQ(mkdir(dev.c_str(), 0755), 0);
    // Each "name:suffix" entry becomes the link dev/name pointing to /proc/self/fd plus the
    // suffix. For example, "stdout:/1" gives dev/stdout pointing to /proc/self/fd/1, and "fd:"
    // gives dev/fd pointing to /proc/self/fd.
    for (const char* link : {"fd:", "stdin:/0", "stdout:/1", "stderr:/2"}) {
        const std::string entry = link;
        const size_t colon      = entry.find(':');
        ASSERT_EQ(symlink(("/proc/self/fd" + entry.substr(colon + 1)).c_str(),
                          (dev + "/" + entry.substr(0, colon)).c_str()),
                  0);
    }
    WriteFile(dev + "/null", std::string()); // where the real /dev/null is mounted
    // unshare -m with private propagation keeps these mounts from reaching the host. sh takes dev
    // as $0 and the script as $1. It binds the real /dev/null onto dev/null, binds dev recursively
    // over /dev, then runs the script in bash. A function v, which runs varnel with its own
    // arguments, is placed before the script.
    auto inPrivateDev = [&](const std::string& cwd, const std::string& script) {
        return testing_support::Run(
            "/usr/bin/unshare",
            {"-m", "--propagation", "private", "/bin/sh", "-c",
             "mount --bind /dev/null \"$0/null\" && mount --rbind \"$0\" /dev && "
             "exec /bin/bash -c \"$1\"",
             dev, "v() { '" VARNEL_EXE "' \"$@\"; }; " + script},
            "", cwd);
    };
    // The probe requires /dev to hold exactly the five prepared entries; otherwise the test is
    // skipped.
    RunResult probe = inPrivateDev(
        d.Path(), "test \"$(ls -A /dev | tr '\\n' ' ')\" = 'fd null stderr stdin stdout '");
    if (probe.status != 0)
        GTEST_SKIP() << "cannot mount a private /dev here: " << probe.err;

    sound_writer::SoundFile sound;
    sound.sounds           = {{1, 1, 1, 0, 4}};
    sound.samples          = Hex("01020304");
    const std::string bdmv = ToString(sound_writer::SoundBdmv(sound));
    const std::string wave = ToString(sound_writer::Wave(1, sound.samples));
    WriteFile(d.File("sound.bdmv"), bdmv);
    const std::string json = RunVarnel({"sound.bdmv"}, "", d.Path()).out;
    ASSERT_NE(json, "");
    // realpath resolves every link in the scratch path, which the expected messages need. The
    // buffer it returns is allocated by malloc, so it is released with free.
    char* real = realpath(d.Path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string realD = real;
    free(real);

    // Run in c/run; the JSON ends up in c/out/s.json, the rebuilt file in c/run/back.bdmv.
    // A missing sample is looked for at tried (after the real path of c when it begins with /).
    const struct {
        // Each case has: the forward and reverse commands; the folder under c<i> where
        // sound_000.wav must land; the path named when the sample is missing; and the sorted list
        // of every file expected under c<i>.
        std::string forward, reverse, samples, tried, files;
    } cases[] = {
        {"v ../../sound.bdmv /dev/stdout >../out/s.json",
         "v -reverse /dev/stdin back.bdmv <../out/s.json", "out", "/out/sound_000.wav",
         "out/s.json out/sound_000.wav run/back.bdmv "},
        {"v ../../sound.bdmv /dev/fd/3 3>../out/s.json",
         "v -reverse /dev/fd/3 back.bdmv 3<../out/s.json", "out", "/out/sound_000.wav",
         "out/s.json out/sound_000.wav run/back.bdmv "},
        {"v ../../sound.bdmv /proc/self/fd/1 >../out/s.json",
         "v -reverse /proc/self/fd/0 back.bdmv <../out/s.json", "out", "/out/sound_000.wav",
         "out/s.json out/sound_000.wav run/back.bdmv "},
        {"ln -s ../out/s.json ../la/l.json && v ../../sound.bdmv ../la/l.json",
         "v -reverse ../la/l.json back.bdmv", "out", "../la/../out/sound_000.wav",
         "la/l.json out/s.json out/sound_000.wav run/back.bdmv "},
        // No directory of their own (pipes, FIFOs, standard output, a file that was deleted):
        // the current one.
        {"v ../../sound.bdmv /dev/stdout | cat >../out/s.json",
         "cat ../out/s.json | v -reverse /dev/stdin back.bdmv", "run", "sound_000.wav",
         "out/s.json run/back.bdmv run/sound_000.wav "},
        {"mkfifo ../j.fifo && { cat ../j.fifo >../out/s.json & v ../../sound.bdmv ../j.fifo; "
         "r=$?; wait; exit $r; }",
         "cat ../out/s.json >../j.fifo & v -reverse ../j.fifo back.bdmv; r=$?; wait; exit $r",
         "run", "sound_000.wav", "j.fifo out/s.json run/back.bdmv run/sound_000.wav "},
        {"v ../../sound.bdmv - >../out/s.json", "v -reverse - back.bdmv <../out/s.json", "run",
         "sound_000.wav", "out/s.json run/back.bdmv run/sound_000.wav "},
        {"v ../../sound.bdmv - >../out/s.json",
         "cp ../out/s.json ../t.json && exec <../t.json && rm ../t.json && "
         "v -reverse /dev/stdin back.bdmv",
         "run", "sound_000.wav", "out/s.json run/back.bdmv run/sound_000.wav "},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c         = cases[i];
        // Each case gets its own c<i> tree. Its run folder is the working directory, so
        // "../../sound.bdmv" reaches the scratch directory.
        const std::string dir = d.File("c" + std::to_string(i)), run = dir + "/run";
        for (const char* sub : {"", "/run", "/out", "/la"})
            ASSERT_EQ(mkdir((dir + sub).c_str(), 0755), 0);
        RunResult r = inPrivateDev(run, c.forward);
        EXPECT_EQ(r.status, 0) << c.forward;
        EXPECT_EQ(r.err, "") << c.forward;
        EXPECT_TRUE(ReadFile(dir + "/out/s.json") == json) << c.forward;
        EXPECT_EQ(ReadFile(dir + "/" + c.samples + "/sound_000.wav"), wave) << c.forward;
        r = inPrivateDev(run, c.reverse);
        EXPECT_EQ(r.status, 0) << c.reverse;
        EXPECT_EQ(r.err, "") << c.reverse;
        EXPECT_TRUE(ReadFile(run + "/back.bdmv") == bdmv) << c.reverse;
        // Lists every non-directory under c<i>, sorted and joined with spaces. Any sample written
        // in the wrong place changes this text.
        EXPECT_EQ(testing_support::Run("/bin/sh", {"-c", "find * ! -type d | sort | tr '\\n' ' '"},
                                       "", dir)
                      .out,
                  c.files)
            << c.forward;

        // After the sample is deleted, the reverse run must fail and name where it looked. A
        // leading '/' means the path follows the real path of c<i>; case 0, for instance, expects
        // realD + "/c0/out/sound_000.wav".
        EXPECT_EQ(unlink((dir + "/" + c.samples + "/sound_000.wav").c_str()), 0) << c.forward;
        const std::string at =
            c.tried[0] == '/' ? realD + "/c" + std::to_string(i) + c.tried : c.tried;
        r = inPrivateDev(run, c.reverse);
        EXPECT_EQ(r.status, 1) << c.reverse;
        EXPECT_EQ(r.err, "Cannot open file " + at + "!\nSave failed: back.bdmv\n");
    }
    // The private dev folder must still hold only its five entries, so no run put a sample there.
    EXPECT_EQ(testing_support::Run("/bin/ls", {"-A", dev}).out,
              "fd\nnull\nstderr\nstdin\nstdout\n");
}
