// Hand-edited JSON that does not fit, through varnel -reverse.
#include "tests/support/json_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace testing_support;

// Refused before anything is written: a number that is not a whole number or does not fit its
// field, named by its JSON path; a key given twice; text that is not JSON, with its line and
// column. Whole numbers however written, up to the field's edge, are taken.
TEST(VarnelJsonFit, ReverseRefusesWhatDoesNotFit)
{
    // The sample playlist is converted once to s.json. Every case is an edit of that text.
    TempDir d;
    const std::string sample = std::string(TEST_DATA_DIR) + "/sample.mpls";
    ASSERT_EQ(RunVarnel({sample, "s.json"}, "", d.Path()).status, 0);
    const std::string json = ReadFile(d.File("s.json"));

    // type and in are fragments of the JSON that the cases replace. app and item begin the quoted
    // JSON paths used in the messages. inItem and inExt are the lines added when the failure lies
    // inside a PlayItem or an ExtensionData entry.
    const std::string type = R"("PlayList_playback_type": 1,)", in = R"("IN_time": 90000,)";
    const std::string app = "\"/MPLS/AppInfoPlayList/", item = "\"/MPLS/PlayList/PlayItem/0/";
    const std::string inItem = "Failed to read JSON array element[0]!\nFailed to read PlayItem!\n";
    const std::string inExt  = "Failed to read JSON array element[0]!\n";
    const std::string syntax = "JSON syntax error at line ",
                      noSig  = "No valid signature was found!\n";
    struct Case {
        std::string from, to, err; // from "": to is the whole text
    };
    // 4294967296 is 2^32, one past the 32-bit maximum. 18446744073709551616 is 2^64, beyond any
    // 64-bit integer, so it is reported as the double 1.8446744073709552e+19. In a path, '/' is
    // written "~1" and '~' is written "~0", so the key "a/b~c" appears as "a~1b~0c".
    const Case cases[] = {
        {type, R"("PlayList_playback_type": 300,)",
         app + "PlayList_playback_type\": 300 does not fit 8 bits (0 to 255)\n"},
        {type, R"("PlayList_playback_type": -1,)",
         app + "PlayList_playback_type\": -1 does not fit 8 bits (0 to 255)\n"},
        {type, R"("PlayList_playback_type": 1.9,)",
         app + "PlayList_playback_type\": 1.9 is not a whole number\n"},
        {R"("stop_mask": 1,)", R"("stop_mask": 2,)",
         item + "UO_mask_table/stop_mask\": 2 does not fit 1 bit (0 to 1)\n" + inItem},
        {in, R"("IN_time": 4294967296,)",
         item + "IN_time\": 4294967296 does not fit 32 bits (0 to 4294967295)\n" + inItem},
        {in, R"("IN_time": 18446744073709551615,)",
         item + "IN_time\": 18446744073709551615 does not fit 32 bits (0 to 4294967295)\n" +
             inItem},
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
        {R"("stop_mask": 1,)", R"("stop_mask": 1, "stop_mask": 0,)",
         item + "UO_mask_table/stop_mask\": key given twice\n"},
        {type, type + R"( "a/b~c": 1, "a/b~c": 2,)", app + "a~1b~0c\": key given twice\n"},
        {"", "{\n  \"MPLS\": {\n    \"version_number\": \"0200\",\n  }\n}",
         syntax + "4, column 3: Missing a name for object member.\n" + noSig},
        {"", "{\"MPLS\": {/* note */}}",
         syntax + "1, column 11: Missing a name for object member.\n" + noSig},
        {"", json.substr(0, 1000), syntax + "28, column 52: Invalid value.\n" + noSig},
        {"", "{" + std::string(100000, '\n') + "  \"MPLS\": {},}",
         syntax + "100001, column 14: Missing a name for object member.\n" + noSig},
        {"", "", syntax + "1, column 1: The document is empty.\n" + noSig},
    };
    // existing alternates on each case, so half of the cases start with "old bytes" in o.mpls and
    // half with no o.mpls. A refused run must leave either state as it found it.
    bool existing = false;
    for (const Case& c : cases) {
        WriteFile(d.File("e.json"), c.from.empty() ? c.to : Replaced(json, c.from, c.to));
        existing = !existing; // the output is left as it was, or not made
        if (existing)
            WriteFile(d.File("o.mpls"), "old bytes");
        RunResult r = RunVarnel({"-reverse", "e.json", "o.mpls"}, "", d.Path());
        EXPECT_EQ(r.status, 1) << c.to;
        EXPECT_EQ(r.out, "") << c.to;
        EXPECT_EQ(r.err, c.err + "Parse failed: e.json\n") << c.to;
        if (existing)
            EXPECT_EQ(ReadFile(d.File("o.mpls")), "old bytes") << c.to;
        else
            EXPECT_FALSE(FileExists(d.File("o.mpls"))) << c.to;
        // The output is removed so the next case starts from the state chosen for it.
        unlink(d.File("o.mpls").c_str());
    }

    // For each accepted case, err holds what is expected. 1.0 and 9e4 equal the sample's own
    // values, so the rebuilt file must be the sample byte for byte.
    const Case taken[] = {
        {type, R"("PlayList_playback_type": 1.0,)", ReadFile(sample)},
        {in, R"("IN_time": 9e4,)", ReadFile(sample)},
        {in, R"("IN_time": 4294967295,)", R"("IN_time": 4294967295,)"},
    };
    for (const Case& c : taken) {
        WriteFile(d.File("e.json"), Replaced(json, c.from, c.to));
        RunResult r = RunVarnel({"-reverse", "e.json", "o.mpls"}, "", d.Path());
        EXPECT_EQ(r.status, 0) << c.to << r.err;
        // A value starting with a quote is a JSON fragment. The rebuilt file is converted back,
        // that fragment is swapped for the original IN_time, and the result must equal the first
        // JSON. This shows 4294967295 was written and read back unchanged.
        if (c.err[0] == '"') // the value read back
            EXPECT_EQ(Replaced(RunVarnel({"o.mpls"}, "", d.Path()).out, c.err, in), json);
        else
            EXPECT_EQ(ReadFile(d.File("o.mpls")), c.err);
    }
}
