/*
 * Handles an extension-data block. It starts with a 32-bit length, then a header holding a start
 * address, 24 reserved bits and an 8-bit entry count, then one 96-bit entry per count (ID1, ID2,
 * start address, length), then the data blocks. The addresses are byte offsets counted from the
 * start of the length field. Each entry matches its ID pair against a kinds table to find a typed
 * block, which is made on demand; pairs that match no kind keep their raw bytes. Parsing keeps the
 * raw bytes of every entry. Building places the blocks first and then goes back to write the
 * header and entries with the addresses it has found.
 */
#include "disc/framework/extension_data.h"

#include <cstdio>
#include <cstring>

// The base is copied first; the members, the typed block included, are then copied by operator=.
CExtDataEntry::CExtDataEntry(const CExtDataEntry& other) : CIBDSerial(other) { *this = other; }

CExtDataEntry& CExtDataEntry::operator=(const CExtDataEntry& other)
{
    if (this == &other)
        return *this;
    ID1                      = other.ID1;
    ID2                      = other.ID2;
    data_block_start_address = other.data_block_start_address;
    data_block_length        = other.data_block_length;
    m_unknownKind            = other.m_unknownKind;
    m_data                   = other.m_data;
    m_kinds                  = other.m_kinds;
    m_blockKind              = other.m_blockKind;
    // The block is copied through its kind's make, given the source block; without a source block
    // the copy holds none.
    m_block.reset(other.m_block ? other.m_blockKind->make(other.m_block.get()) : nullptr);
    return *this;
}

void CExtDataEntry::Clear()
{
    // Only the IDs and raw bytes are reset. A typed block already made stays until Block() sees
    // that the kind has changed.
    ID1 = ID2 = 0;
    m_data.clear();
}

const ExtBlockKind* CExtDataEntry::Kind() const
{
    // The kinds table ends at an entry with a null key; a null table matches no kind.
    for (const ExtBlockKind* k = m_kinds; k && k->key; ++k)
        if (k->ID1 == ID1 && k->ID2 == ID2)
            return k;
    return nullptr;
}

CIBDSerial* CExtDataEntry::Block()
{
    const ExtBlockKind* kind = Kind();
    if (!kind)
        return nullptr;
    // The block is kept while the ID pair resolves to the same kind, so repeated calls return one
    // object. IDs that resolve to another kind discard it and make a fresh one.
    if (m_blockKind != kind) {
        m_block.reset(kind->make(nullptr));
        m_blockKind = kind;
    }
    return m_block.get();
}

int CExtDataEntry::ReadJSON(JDoc& doc, JValue& entry)
{
    Clear();
    uint32_t flags = 0;
    if (!ReadJsonUint(doc, "ID1", entry, 16, &flags, ID1) ||
        !ReadJsonUint(doc, "ID2", entry, 16, &flags, ID2))
        return 1;
    m_unknownKind = 0;

    const ExtBlockKind* kind = Kind();
    // The typed path is taken only when the kind's key or alternate key is present. Otherwise even
    // a known pair is read as raw data_block, and m_unknownKind keeps it raw when it is written.
    if (kind &&
        (GetJsonMember(kind->key, entry) || (kind->altKey && GetJsonMember(kind->altKey, entry))))
        return Block()->ReadJSON(doc, entry);

    m_unknownKind = 1;
    JValue* data  = GetJsonMember("data_block", entry);
    if (!data || !data->IsArray()) {
        fprintf(stderr, "failed to read ExtDataEntry.data_block\n");
        return 1;
    }
    int index = 0;
    for (JValue& byte : data->GetArray()) {
        if (!byte.IsNumber()) {
            fprintf(stderr, "failed to read ExtDataEntry.data_block[%d]\n", index);
            return 1;
        }
        uint32_t value = 0;
        // Each element must fit 8 bits.
        if (!JsonFieldNumber(doc, byte, 8, value))
            return 1;
        m_data.push_back(uint8_t(value));
        ++index;
    }
    return int(flags);
}

void CExtDataEntry::WriteJSON(JWriter& w)
{
    w.Key("ID1");
    w.Uint(ID1);
    w.Key("ID2");
    w.Uint(ID2);
    // m_unknownKind forces raw output even when the IDs match a kind.
    CIBDSerial* block = m_unknownKind ? nullptr : Block();
    if (block)
        return block->WriteJSON(w);
    w.Key("data_block");
    w.StartArray();
    for (uint8_t b : m_data)
        w.Uint(b);
    w.EndArray();
}

void CExtDataEntry::Print(int indent)
{
    CIBDSerial* block = m_unknownKind ? nullptr : Block();
    if (block)
        block->Print(indent);
}

int CExtensionData::ParseWithContext(CBitBuffer& bb, CPlayList* context)
{
    Clear();
    // The start is taken before the length is read, because the entry addresses count from here.
    const uint64_t start  = bb.m_cursor; // addresses count from the length field
    const uint32_t length = bb.ReadBits(32);
    // The length counts the bytes after the length field; a length of 20 puts end 160 bits past
    // the cursor.
    const uint64_t end    = bb.m_cursor + 8ull * length;
    if (length != 0) {
        bb.ReadBits(32); // data_block_start_address: each entry has its own
        bb.SkipBits(24);
        uint32_t count = bb.ReadBits(8);
        for (uint32_t i = 0; i < count; ++i) {
            if (!bb.TakeElement())
                return 1;
            // Each entry shares the container's kinds table.
            CExtDataEntry entry(m_kinds);
            entry.ID1                      = bb.ReadBits(16);
            entry.ID2                      = bb.ReadBits(16);
            entry.data_block_start_address = bb.ReadBits(32);
            entry.data_block_length        = bb.ReadBits(32);
            m_entries.push_back(std::move(entry));
        }
    }

    int result = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        CExtDataEntry& e  = m_entries[i];
        // A start address of 16 and a length of 8 cover bits start+128 up to start+192.
        uint64_t blockPos = start + 8ull * e.data_block_start_address;
        uint64_t blockEnd = blockPos + 8ull * e.data_block_length;
        // The data block must lie inside this block and inside the file: its length field
        // alone must never decide how much memory an entry takes.
        if (blockEnd > end || blockEnd > bb.SizeBits()) {
            fprintf(stderr,
                    "ExtensionData entry[%u] (%u, %u) lies outside the ExtensionData block!\n",
                    unsigned(i), e.ID1, e.ID2);
            return 1;
        }
        bb.m_cursor              = blockPos;
        const ExtBlockKind* kind = e.Kind();
        int r                    = 0;
        if (!kind || (kind->parseWith && !context))
            e.m_unknownKind = 1; // a block parsed beside its playlist means nothing without it
        else if (kind->parseWith)
            r = kind->parseWith(*e.Block(), bb, context);
        else
            r = e.Block()->Parse(bb);
        if (r && !result)
            result = r;
        // The cursor is rewound so the raw copy always holds the whole block, however much the
        // typed parse consumed.
        bb.m_cursor = blockPos;
        e.m_data.resize(e.data_block_length);
        bb.ReadBytes(e.m_data.data(), e.m_data.size());
    }
    // Whatever the blocks consumed, parsing resumes at the declared end of the block.
    bb.m_cursor = end;
    return result;
}

int CExtensionData::Build(CBitBuffer& bb)
{
    const uint64_t start = bb.m_cursor;
    // A zero placeholder for the length, which EndLength deals with at the end.
    bb.WriteBits(32, 0);
    if (m_entries.empty())
        return EndLength(bb, start, 32, 2, kJsonName);
    // The entry count is an 8-bit field.
    if (CheckListSize(m_entries.size(), 255, "ExtensionData entries"))
        return 1;

    // Skips the header and entries: 96 bits of header plus 96 bits for each entry. With 2 entries
    // that is 288 bits, or 36 bytes.
    bb.m_cursor = start + 96ull * (m_entries.size() + 1);
    int result  = 0;
    for (CExtDataEntry& e : m_entries) {
        // Each data block starts on a multiple of 4 bytes from the length field.
        while (((bb.m_cursor - start) / 8) % 4 != 0)
            bb.WriteBits(8, 0);
        uint64_t blockStart = (bb.m_cursor - start) / 8;
        CIBDSerial* block   = e.m_unknownKind ? nullptr : e.Block();
        int r               = 0;
        if (block)
            r = block->Build(bb);
        else
            bb.WriteBytes(e.m_data.data(), e.m_data.size());
        if (r && !result)
            result = r;
        // A block that ends mid-byte is padded with zero bits to a whole byte before its length is
        // taken.
        while ((bb.m_cursor - start) % 8 != 0)
            bb.WriteBit(0);
        uint64_t blockEnd = (bb.m_cursor - start) / 8;
        if (blockEnd > 0xFFFFFFFFull) {
            fprintf(stderr, "ExtensionData is too long: its blocks do not fit 32-bit addresses!\n");
            return 1;
        }
        e.data_block_start_address = uint32_t(blockStart);
        e.data_block_length        = uint32_t(blockEnd - blockStart);
    }

    uint64_t end = bb.m_cursor;
    // Goes back to just after the length field to write the header, now that every address is
    // known.
    bb.m_cursor  = start + 32;
    // The header's start address is that of the first block.
    bb.WriteBits(32, m_entries.front().data_block_start_address);
    bb.WriteBits(24, 0);
    bb.WriteBits(8, uint32_t(m_entries.size()));
    for (CExtDataEntry& e : m_entries) {
        bb.WriteBits(16, e.ID1);
        bb.WriteBits(16, e.ID2);
        bb.WriteBits(32, e.data_block_start_address);
        bb.WriteBits(32, e.data_block_length);
    }
    // The cursor goes back to the end of the data before the length is closed.
    bb.m_cursor = end;
    int r       = EndLength(bb, start, 32, 2, kJsonName);
    // The first block's error takes precedence over EndLength's result.
    return result ? result : r;
}

int CExtensionData::ReadJSON(JDoc& doc, JValue& parent)
{
    Clear();
    JValue* member = GetJsonMember(kJsonName, parent);
    // An absent member means no entries, not an error.
    if (!member)
        return 0;
    // The prototype entry carries the kinds table into every entry that is read.
    return ReadJSONArray(doc, member, m_entries, CExtDataEntry(m_kinds));
}

void CExtensionData::WriteJSON(JWriter& w)
{
    // No entries writes no key, which ReadJSON reads back as empty.
    if (m_entries.empty())
        return;
    w.Key(kJsonName);
    WriteJSONArray(w, m_entries);
}

void CExtensionData::Print(int indent)
{
    // Only entries with a typed block print anything.
    for (CExtDataEntry& e : m_entries)
        e.Print(indent);
}
