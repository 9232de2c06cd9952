/*
 * Exercises the JSON reading helpers: numbers and strings of members with their failure flag and
 * messages, fixed byte areas filled from arrays, and arrays of structures read element by element
 * through their own ReadJSON. Standard error is captured so the exact message chains can be
 * compared.
 */
#include "disc/framework/json_helpers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(JsonHelpers, NumbersAndStringsOfMembers)
{
    JDoc doc;
    doc.Parse(R"({"top":4294967295,"exp":1e3,"whole":7.0,"text":"5","nested":{"x":3}})");
    CaptureOutput cap;
    uint32_t flags = 0, v = 1;
    // A failed read still returns true. It sets flags to 1 and prints "failed to read" with the
    // name, while a null flags pointer makes it silent.
    EXPECT_TRUE(ReadJsonUint(doc, "top", doc, 32, &flags, v));
    EXPECT_EQ(v, 4294967295u);
    // 1e3 is taken as 1000, which fits 10 bits (at most 1023).
    EXPECT_TRUE(ReadJsonUint(doc, "exp", doc, 10, &flags, v));
    EXPECT_EQ(v, 1000u) << "a whole number written with an exponent";
    EXPECT_TRUE(ReadJsonUint(doc, "whole", doc, 3, &flags, v));
    EXPECT_EQ(v, 7u);
    EXPECT_TRUE(ReadJsonUint(doc, "text", doc, 8, nullptr, v));
    EXPECT_EQ(v, 0u) << "optional reads are silent";
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(ReadJsonUint(doc, "text", doc, 8, &flags, v));
    EXPECT_TRUE(ReadJsonUint(doc, "absent", doc, 8, &flags, v));
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(ReadJsonString("text", doc, &flags), std::string("5"));
    // A member that is not a string gives nullptr and a message.
    EXPECT_EQ(ReadJsonString("top", doc, &flags), nullptr);
    EXPECT_EQ(GetJsonMember("x", doc), nullptr) << "lookups are relative to the given value";
    EXPECT_EQ(GetJsonMember("x", doc["nested"])->GetUint(), 3u);
    EXPECT_EQ(cap.Err(), "failed to read text\nfailed to read absent\nfailed to read top\n");
}

TEST(JsonHelpers, ReservedAreasReadWhatFitsAsBytes)
{
    JDoc in;
    in.Parse(R"({"many":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25],
                 "mixed":[255,"x",1],"notarray":5})");
    uint8_t area[20];
    // Only the first 20 of the 25 numbers are kept.
    EXPECT_TRUE(ReadJsonArea(in, in, "many", area, 20));
    EXPECT_EQ(area[19], 20);
    EXPECT_TRUE(ReadJsonArea(in, in, "mixed", area, 20));
    // The string becomes 0 and bytes past the array's end are zeroed.
    EXPECT_EQ(std::vector<uint8_t>(area, area + 4), Hex("FF 00 01 00"));
    EXPECT_TRUE(ReadJsonArea(in, in, "notarray", area, 20));
    EXPECT_EQ(std::vector<uint8_t>(area, area + 20), std::vector<uint8_t>(20, 0));
}

namespace
{

struct Item {
    uint32_t v = 0;
    // Returns the flag, so an element without "v" fails the array read.
    int ReadJSON(JDoc&, JValue& o)
    {
        uint32_t flags = 0;
        ReadJsonUint(o, "v", o, 32, &flags, v);
        return int(flags);
    }
};

} // namespace

TEST(JsonHelpers, ArraysOfStructuresAndTheirMessages)
{
    JDoc doc;
    doc.Parse(R"({"ok":[{"v":1},{"v":2}],"num":[{"v":1},5],"bad":[{"v":1},{"w":1}],"obj":{}})");
    CaptureOutput cap;
    std::vector<Item> list;
    // The list is not cleared between calls. "ok" adds 2, and "num" and "bad" add 1 each before
    // their failing element, giving 4.
    EXPECT_EQ(ReadJSONArray(doc, GetJsonMember("ok", doc), list), 0);
    EXPECT_EQ(ReadJSONArray(doc, GetJsonMember("num", doc), list), 1);
    EXPECT_EQ(ReadJSONArray(doc, GetJsonMember("bad", doc), list), 1);
    EXPECT_EQ(ReadJSONArray(doc, GetJsonMember("none", doc), list), 1);
    EXPECT_EQ(ReadJSONArray(doc, GetJsonMember("obj", doc), list), 1);
    EXPECT_EQ(list.size(), 4u) << "elements read before a failure stay";
    EXPECT_EQ(cap.Err(), "JSON array element[1] is not an object!\n"
                         "failed to read v\nFailed to read JSON array element[1]!\n"
                         "JSON element is NULL!\nJSON element is not an array!\n");
}
