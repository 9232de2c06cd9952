/*
 * Each file is one of seven kinds, told apart by a four-byte type code, and each kind has its own
 * root object held as a member. The kRoots table links each code to its root, and every conversion
 * direction goes through it. Parse reads the code and hands the buffer to that root. Build writes
 * the stored code and then the root. ReadJSON picks the first code in table order that is a member
 * of the document, and WriteJSON writes the code as the key around the root's object. PrepareSound
 * runs before any conversion that reaches m_sound, and SaveBinary runs CheckPadding before its
 * real build.
 */
#include "disc/bdmv.h"

#include "disc/framework/json_text.h"
#include "platform/safe_output.h"
#include "platform/win32_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// The type codes and their roots, in dispatch order (the same on both sides).
struct RootKind {
    // Compared on exactly four bytes, so the code needs no terminator where it is matched.
    const char* code;
    // Returns a reference to the matching member of the given CBDMV, so one static table serves
    // every instance.
    ser::RootBase& (*root)(CBDMV&);
};
// The order matters: ReadJSON takes the first of these keys that it finds, and Parse's error
// message names the first entry as the one expected.
const RootKind kRoots[] = {
    {"MPLS", [](CBDMV& b) -> ser::RootBase& { return b.m_mpls; }},
    {"HDMV", [](CBDMV& b) -> ser::RootBase& { return b.m_clpi; }},
    {"BDJO", [](CBDMV& b) -> ser::RootBase& { return b.m_bdjo; }},
    {"MOBJ", [](CBDMV& b) -> ser::RootBase& { return b.m_movieObject; }},
    {"INDX", [](CBDMV& b) -> ser::RootBase& { return b.m_index; }},
    {"BCLK", [](CBDMV& b) -> ser::RootBase& { return b.m_sound; }},
    {"BDID", [](CBDMV& b) -> ser::RootBase& { return b.m_bdid; }},
};

// code must point to at least four readable bytes; an unknown code gives nullptr.
const RootKind* KindOf(const char* code)
{
    for (const RootKind& kind : kRoots)
        if (memcmp(code, kind.code, 4) == 0)
            return &kind;
    return nullptr;
}

void ReportUnknownSignature(const char* code)
{
    // %.4s prints no more than the four code bytes, even when they contain no terminator.
    fprintf(stderr, "Unknown signature \"%.4s\" !\n", code);
}

} // namespace

CBDMV::CBDMV() { Clear(); }

void CBDMV::Clear()
{
    // With the code zeroed, RootFor finds no root until Parse or ReadJSON sets one.
    memset(m_typeCode, 0, sizeof m_typeCode);
    // Every root is cleared, not only the current one, so nothing from an earlier file of another
    // kind remains.
    for (const RootKind& kind : kRoots)
        kind.root(*this).Clear();
}

bool CBDMV::IsTypeCode(const char* bytes) { return KindOf(bytes) != nullptr; }

ser::RootBase* CBDMV::RootFor(const char* code)
{
    const RootKind* kind = KindOf(code);
    return kind ? &kind->root(*this) : nullptr;
}

void CBDMV::PrepareSound()
{
    m_sound.m_directory        = m_directory;
    m_sound.m_writeSampleFiles = m_writeSampleFiles;
}

int CBDMV::Parse(CBitBuffer& bb)
{
    Clear();
    bb.ResetBudget();
    // Only four bytes are read. The fifth stays the zero that Clear wrote, so m_typeCode also
    // works as a C string for w.Key.
    bb.ReadBytes(m_typeCode, 4);
    ser::RootBase* root = RootFor(m_typeCode);
    if (root) {
        // The sound root must have the directory and sample-file setting before it parses.
        if (root == &m_sound)
            PrepareSound();
        return root->Parse(bb);
    }
    fprintf(stderr, "failed signature match:\n");
    fprintf(stderr, "found    \"%.4s\"\n", m_typeCode);
    fprintf(stderr, "expected \"%.4s\"\n", kRoots[0].code);
    for (const RootKind& kind : kRoots)
        if (&kind != kRoots)
            fprintf(stderr, "      or \"%.4s\"\n", kind.code);
    return 1;
}

int CBDMV::Build(CBitBuffer& bb)
{
    bb.WriteBytes(m_typeCode, 4);
    ser::RootBase* root = RootFor(m_typeCode);
    if (!root) {
        ReportUnknownSignature(m_typeCode);
        return 1;
    }
    // The padding is handed to the root on every build, which is how CheckPadding's dry build runs
    // unpadded.
    root->m_padding = m_padding;
    if (root == &m_sound)
        PrepareSound();
    return root->Build(bb);
}

int CBDMV::ReadJSON(JDoc& doc, JValue& parent)
{
    for (const RootKind& kind : kRoots) {
        JValue* member = GetJsonMember(kind.code, parent);
        if (member) {
            // The fifth byte stays zero, as it does in Parse.
            memcpy(m_typeCode, kind.code, 4);
            CIBDSerial* root = &kind.root(*this);
            if (root == &m_sound)
                PrepareSound();
            return root->ReadJSON(doc, *member);
        }
    }
    fprintf(stderr, "No valid signature was found!\n");
    return 1;
}

void CBDMV::WriteJSON(JWriter& w)
{
    ser::RootBase* root = RootFor(m_typeCode);
    if (!root)
        return;
    if (root == &m_sound)
        PrepareSound();
    w.Key(m_typeCode);
    w.StartObject();
    root->WriteJSON(w);
    w.EndObject();
}

void CBDMV::Print(int indent)
{
    ser::RootBase* root = RootFor(m_typeCode);
    if (root)
        root->Print(indent);
}

int CBDMV::CheckPadding()
{
    if (m_padding == 0)
        return 0;
    // Sections are the same size whatever the padding, so a build without it shows where the
    // padding goes, and how far it would push each section, before anything is allocated.
    std::vector<uint64_t> points;
    // The dry build records in points each position where the unpadded file would be aligned.
    CBitBuffer dry;
    dry.m_padPoints        = &points;
    const uint32_t modulus = m_padding;
    m_padding              = 0;
    int r                  = Build(dry);
    // The modulus is restored before r is checked, so a failed dry build does not lose the
    // setting.
    m_padding              = modulus;
    if (r)
        return r;
    uint64_t shift = 0;
    // Each recorded point is moved by the padding added before it. For example, with modulus 16
    // and points 10 and 40: 10 rounds up to 16, giving a shift of 6; 40+6=46 rounds up to 48, and
    // the shift grows to 8.
    for (uint64_t at : points) {
        if (at > 0xFFFFFFFFull)
            break; // too long even unpadded: the build says so
        uint64_t p = at + shift;
        // Rounds p up to the next multiple of the modulus, or leaves it where it is when it is
        // already one.
        uint64_t q = (p + modulus - 1) / modulus * modulus;
        if (q > 0xFFFFFFFFull) {
            fprintf(stderr,
                    "Padding %u would push a section beyond the 32-bit addresses of the file!\n",
                    modulus);
            return 1;
        }
        shift += q - p;
    }
    return 0;
}

int CBDMV::LoadBinary(const char* name)
{
    Clear();
    int r;
    {
        CBitBuffer bb;
        r = bb.LoadFile(name);
        if (r == 0)
            r = Parse(bb);
    }
    // A parse that fails partway leaves no half-filled roots behind.
    if (r)
        Clear();
    return r;
}

int CBDMV::SaveBinary(const char* name)
{
    // The padding check runs first, so a modulus that cannot fit is refused without a padded
    // build.
    int r = CheckPadding();
    if (r)
        return r;
    CBitBuffer bb;
    r = Build(bb);
    if (r)
        return r;
    return bb.SaveFile(name);
}

int CBDMV::LoadJson(const char* name)
{
    Clear();
    JDoc doc;
    doc.SetObject();
    // A null or empty name reads standard input.
    bool useStdin = !name || !*name;
    FILE* f       = stdin;
    if (!useStdin) {
        FileHandle h = CreateFileForRead(name, nullptr);
        // Once fdopen succeeds, the stream owns h and fclose closes it. When fdopen fails, h is
        // still open and is closed here.
        f            = h == kInvalidFileHandle ? nullptr : fdopen(h, "r");
        if (!f && h != kInvalidFileHandle)
            CloseFileHandle(h);
    }
    if (!f) {
        fprintf(stderr, "Failed to open %s\n", name);
        return 1;
    }
    // A document that does not parse stays an empty object and has no signature.
    JsonSyntaxError syntax;
    const bool parsed = ParseJsonStream(f, doc, &syntax);
    // The read error is taken before fclose, after which the stream cannot be asked.
    bool readError    = ferror(f) != 0;
    if (!useStdin)
        fclose(f);
    if (readError) {
        fprintf(stderr, "Failed to read %s\n", useStdin ? "" : name);
        return 1;
    }
    if (!parsed)
        fprintf(stderr, "JSON syntax error at line %zu, column %zu: %s\n", syntax.line,
                syntax.column, syntax.reason);
    // The members are looked up by key, which finds the first of a key given twice.
    else if (CheckJsonKeys(doc))
        return 1;
    return ReadJSON(doc, doc);
}

int CBDMV::SaveJson(const char* name)
{
    // Checked before anything is written: standard output cannot take back what it was given.
    if (!RootFor(m_typeCode)) {
        ReportUnknownSignature(m_typeCode);
        return 1;
    }
    // A null or empty name writes standard output.
    bool useStdout = !name || !*name;
    SafeOutput out;
    if (useStdout)
        out.OpenStandardOutput();
    else if (!out.Open(name)) {
        fprintf(stderr, "Failed to create %s\n", name);
        out.PrintReason(stderr);
        return 1;
    }
    // The text must be written and Commit must succeed; either failure reports the reason kept by
    // out.
    if (!WriteJsonText(*this, out) || !out.Commit()) {
        fprintf(stderr, "Failed to write %s\n", useStdout ? "" : name);
        out.PrintReason(stderr);
        return 1;
    }
    return 0;
}
