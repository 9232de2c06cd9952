// id.bdmv: identifiers as hex text, the fixed 104-byte layout.
#include "disc/id/bdid.h"
#include "tests/support/field_writer.h"
#include "tests/support/json_support.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

// IdBdmv lays out an id.bdmv: the text "BDID0200", a reserved byte and 31 zeros, the organization
// ID bytes, the disc ID bytes, a block byte and 43 zeros. With a 4-byte organization ID and a
// 16-byte disc ID that is 8 + 32 + 4 + 16 + 44 = 104 bytes. Other lengths shift every later field.
std::vector<uint8_t> IdBdmv(const std::vector<uint8_t>& org, const std::vector<uint8_t>& id,
                            uint8_t reservedFirst, uint8_t blockFirst)
{
    FieldWriter w;
    w.Text("BDID0200").U8(reservedFirst).Zeros(31).Bytes(org).Bytes(id).U8(blockFirst).Zeros(43);
    return w.Data();
}

} // namespace

TEST(DiscId, JsonTextAndRoundTrip)
{
    TempDir d;
    std::vector<uint8_t> bytes =
        IdBdmv(Hex("0012AB0F"), Hex("0000 414243 00 44 00000000000000 0000"), 5, 9);
    ASSERT_EQ(bytes.size(), 104u);
    WriteFile(d.File("id.bdmv"), bytes);
    RunResult r = RunVarnel({"id.bdmv", "id.json"}, "", d.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    // Each of reserved_header and reserved_block shows one element, the first byte written (5 and
    // 9). The zero bytes after those bytes appear nowhere in the JSON.
    EXPECT_EQ(ReadFile(d.File("id.json")),
              "{\n"
              "    \"BDID\": {\n"
              "        \"version_number\": \"0200\",\n"
              "        \"reserved_header\": [\n"
              "            5\n"
              "        ],\n"
              "        \"ID_Data\": {\n"
              "            \"Disc_Organization_ID\": \"0x0012AB0F\",\n"
              "            \"Disc_ID\": \"0x00004142430044000000000000000000\",\n"
              "            \"Disc_ID (as string)\": \"ABC\\u0000D\",\n"
              "            \"reserved_block\": [\n"
              "                9\n"
              "            ]\n"
              "        }\n"
              "    }\n"
              "}");
    // A padding of 2048 still gives back exactly the 104 source bytes, so the padding option does
    // not lengthen this file type.
    r = RunVarnel({"-reverse", "id.json", "-padding", "2048", "back.bdmv"}, "", d.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d.File("back.bdmv")), ToString(bytes)) << "104 bytes whatever the padding";
}

TEST(DiscId, HexTexts)
{
    std::vector<uint8_t> b;
    // An odd number of digits is accepted: "0x1" gives the single byte 0x01, and lower-case digits
    // read the same as upper-case ones.
    EXPECT_EQ(ParseDiscIdHex("0x1", b), 0);
    EXPECT_EQ(b, Hex("01"));
    EXPECT_EQ(ParseDiscIdHex("0xab", b), 0);
    EXPECT_EQ(b, Hex("AB"));
    EXPECT_EQ(FormatDiscIdHex(Hex("0012AB0F")), "0x0012AB0F");
    // Empty is kept in both directions: no bytes format to a bare "0x", and "0x" parses to an
    // empty vector with status 0.
    EXPECT_EQ(FormatDiscIdHex({}), "0x");
    EXPECT_EQ(ParseDiscIdHex("0x", b), 0);
    EXPECT_TRUE(b.empty());
    // Each of these returns 1: an upper-case prefix, no prefix, a sign, a space, a non-hex digit,
    // a doubled prefix, an empty string.
    for (const char* bad : {"0X12", "12", "0x+1", "0x-1", "0x 1", "0x1g", "0x0x12", ""})
        EXPECT_EQ(ParseDiscIdHex(bad, b), 1) << bad;

    // Through JSON: short values get zeros in front, long ones lose their leading zeros.
    const std::string frame =
        R"({"BDID":{"version_number":"0200","reserved_header":[0],"ID_Data":{)";
    // "0x000033445566" has six bytes, and its two leading zero bytes are dropped to fill the
    // 4-byte field. "0x1" is one byte, so 15 zero bytes go in front of it to fill the 16-byte
    // Disc_ID.
    EXPECT_EQ(
        JsonToFile(frame + R"("Disc_Organization_ID":"0x000033445566","Disc_ID":"0x1"}}})").bytes,
        IdBdmv(Hex("33445566"), Hex("00000000000000000000000000000001"), 0, 0));
    // A nonzero leading byte (0x01) cannot be dropped, so the value is refused. The message names
    // the value by its JSON path.
    EXPECT_EQ(
        JsonToFile(frame + R"("Disc_Organization_ID":"0x010033445566","Disc_ID":"0x1"}}})").err,
        "\"/BDID/ID_Data/Disc_Organization_ID\": \"0x010033445566\" does not fit 4 bytes\n");

    // ReadJSON is called with the BDID object itself as root, and each of the four inputs returns
    // 1. The captured error text has only two lines, from the third and fourth inputs. So the two
    // bad hex texts are refused without printing anything.
    JDoc doc;
    CBDIDData data;
    CaptureOutput cap;
    doc.Parse(R"({"ID_Data":{"Disc_Organization_ID":"0x-1","Disc_ID":"0x1"}})");
    EXPECT_EQ(data.ReadJSON(doc, doc), 1);
    // A NUL inside the JSON string, after valid digits, must still fail rather than parse only
    // "0x12".
    doc.Parse(R"({"ID_Data":{"Disc_Organization_ID":"0x12\u0000zz","Disc_ID":"0x1"}})");
    EXPECT_EQ(data.ReadJSON(doc, doc), 1);
    doc.Parse(R"({"ID_Data":{"Disc_Organization_ID":"0x1"}})");
    EXPECT_EQ(data.ReadJSON(doc, doc), 1);
    doc.Parse(R"({"ID_Data":[]})");
    EXPECT_EQ(data.ReadJSON(doc, doc), 1);
    EXPECT_EQ(cap.Err(), "failed to read Disc_ID\nfailed to read ID_Data\n");
}
