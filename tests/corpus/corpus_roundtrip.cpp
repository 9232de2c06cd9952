/*
 * Runs every corpus file of one four-byte type through a chain of stages: parse the bytes, write
 * JSON, read that JSON into a second object, build it back to bytes, then parse the rebuilt bytes
 * again. Each stage runs only when the one before it returned 0. Files are found by walking the
 * corpus "disc" tree and matched on their first four bytes. A list kept beside this source names
 * files that may rebuild differently. Entries whose reason starts with kNoWayBack name files whose
 * JSON is expected not to read back.
 */
#include "tests/corpus/corpus_roundtrip.h"

#include "disc/bdmv.h"
#include "disc/framework/json_text.h"
#include "tests/support/test_support.h"

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace testing_support
{

// Matched as a prefix of a listed reason through rfind(kNoWayBack, 0) == 0.
static const char kNoWayBack[] = "JSON cannot be read back:";

// Walks the tree depth first in readdir order, unsorted. It skips every name starting with '.',
// including "." and "..", and any entry stat cannot read. A directory that cannot be opened adds
// nothing.
static void ListFiles(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ListFiles(path, out);
        else if (S_ISREG(st.st_mode))
            out.push_back(path);
    }
    closedir(d);
}

// Gives an empty list when there is no corpus directory.
std::vector<std::string> CorpusFiles(const char* typeCode)
{
    std::vector<std::string> files, kind;
    std::string corpus = CorpusDir();
    if (!corpus.empty())
        ListFiles(corpus + "/disc", files);
    for (const std::string& path : files)
        if (ReadFile(path).compare(0, 4, typeCode) == 0)
            kind.push_back(path);
    return kind;
}

// Each line that is neither empty nor a '#' comment maps a path to the text after its first tab. A
// line without a tab gets an empty reason, a repeated path keeps its last reason, and a missing
// file gives an empty map.
static std::map<std::string, std::string> ExpectedDifferences()
{
    std::map<std::string, std::string> m;
    // Beside this source file: the data directory need not exist for the list to be found.
    std::string here = __FILE__;
    // If __FILE__ has no '/', npos + 1 wraps to 0 and the name is looked up in the current
    // directory.
    std::ifstream in(here.substr(0, here.find_last_of('/') + 1) + "expected_differences.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab             = line.find('\t');
        m[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    }
    return m;
}

// Returns -1 when the text is not JSON at all. Otherwise it returns ReadJSON's result, with the
// document serving as its own root value.
static int FromJsonText(CBDMV& bdmv, const std::string& text)
{
    JDoc doc;
    if (!ParseJsonText(text, doc))
        return -1;
    return bdmv.ReadJSON(doc, doc);
}

void RunCorpusKind(const char* typeCode)
{
    std::string corpus = CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << NoCorpus();
    std::vector<std::string> files;
    ListFiles(corpus + "/disc", files);
    std::map<std::string, std::string> expected = ExpectedDifferences();

    int count = 0, identical = 0;
    std::vector<std::string> listed;
    for (const std::string& path : files) {
        CBitBuffer bb;
        std::string bytes = ReadFile(path);
        // Shorter files are skipped before memcmp so it never reads past the data.
        if (bytes.size() < 4 || memcmp(bytes.data(), typeCode, 4) != 0)
            continue;
        ++count;
        // A corpus of "/c" and a path of "/c/disc/a.clpi" give "disc/a.clpi", the form the
        // expected list is keyed by.
        std::string rel = path.substr(corpus.size() + 1);
        TempDir samples; // sound.bdmv writes its sample files here, each disc's in its own
        CaptureOutput capture;
        bb.m_bytes.assign(bytes.begin(), bytes.end());

        CBDMV first;
        first.m_directory = samples.Path() + "/";
        int rc            = first.Parse(bb);
        std::string json  = rc == 0 ? JsonText(first) : std::string();
        CBDMV second;
        second.m_directory = samples.Path() + "/";
        int rcRead         = rc == 0 ? FromJsonText(second, json) : 1;
        CBitBuffer rebuilt;
        int rcBuild = rcRead == 0 ? second.Build(rebuilt) : 1;
        std::string json2;
        int rcJson2 = 1;
        if (rcBuild == 0) {
            CBDMV third;
            third.m_directory = samples.Path() + "/";
            CBitBuffer again;
            // A copy, so rebuilt keeps its bytes for the comparison with the original below.
            again.m_bytes = rebuilt.m_bytes;
            rcJson2       = third.Parse(again);
            if (rcJson2 == 0)
                json2 = JsonText(third);
        }
        // Stops capturing here so the collected error text can be attached to the assertions that
        // follow.
        capture.Stop();
        EXPECT_EQ(rc, 0) << rel << " failed to parse or write JSON:\n" << capture.Err();
        // Some contents have no way back from JSON (stream attributes of an unknown coding
        // type): such a file is listed with a reason that starts with kNoWayBack.
        auto listedAs = expected.find(rel);
        // Such files skip the build and byte checks entirely and are not counted as identical.
        if (listedAs != expected.end() && listedAs->second.rfind(kNoWayBack, 0) == 0) {
            EXPECT_NE(rcRead, 0) << rel << " is listed as not readable back from JSON, but is";
            continue;
        }
        EXPECT_EQ(rcRead, 0) << rel << " failed to read its own JSON:\n" << capture.Err();
        EXPECT_EQ(rcBuild, 0) << rel << " failed to build:\n" << capture.Err();
        if (rc || rcRead || rcBuild)
            continue;
        EXPECT_EQ(rcJson2, 0) << rel << ": the rebuilt file does not parse:\n" << capture.Err();
        EXPECT_EQ(json, json2) << rel << ": JSON -> binary -> JSON differs";

        bool same = rebuilt.m_bytes.size() == bytes.size() &&
                    memcmp(rebuilt.m_bytes.data(), bytes.data(), bytes.size()) == 0;
        // Identical files must not be listed and differing ones must be, so the list stays exact
        // in both directions.
        if (same) {
            ++identical;
            EXPECT_EQ(expected.count(rel), 0u) << rel << " is listed as differing but is identical";
        } else {
            listed.push_back(rel);
            EXPECT_EQ(expected.count(rel), 1u)
                << rel << " rebuilds differently (" << bytes.size() << " -> "
                << rebuilt.m_bytes.size() << " bytes) and is not in expected_differences.txt";
        }
    }
    printf("%s: %d files, %d identical, %zu differ as expected\n", typeCode, count, identical,
           listed.size());
    // Fails when the type code matched no file at all.
    EXPECT_GT(count, 0) << "no corpus files of type " << typeCode;
}

} // namespace testing_support
