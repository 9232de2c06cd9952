/*
 * Reads and checks numbers, strings and byte areas from a parsed RapidJSON document, and writes
 * byte areas and hex byte strings. Every refused value is reported on stderr with its JSON Pointer
 * path and its text. Values are located by address through WalkJson, an explicit-stack walk in
 * document order that JsonPathOf and CheckJsonKeys share. Number checks all end in Refuse, which
 * prints the message and returns false so callers can return its result directly. The allocator
 * throws std::bad_alloc where the C allocator returns null.
 */
#include "disc/framework/json_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include <vector>

// A zero size returns nullptr without calling malloc.
void* JsonHeapAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    void* p = std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// The old size is ignored. A new size of zero frees original and returns nullptr, so the old
// pointer is dead afterwards.
void* JsonHeapAllocator::Realloc(void* original, size_t, size_t newSize)
{
    if (newSize == 0) {
        std::free(original);
        return nullptr;
    }
    void* p = std::realloc(original, newSize);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// An empty name, or one holding '/' or '~', goes through a pointer. For example, "a/b" becomes
// "/a/b", which descends two levels. An invalid pointer gives nullptr.
JValue* GetJsonMember(const char* name, JValue& value)
{
    // Member names are plain constants: "/name" addresses exactly the object member of that
    // name, so look it up directly; anything a pointer would read differently goes through one.
    if (value.IsObject() && name[0] && !strpbrk(name, "/~")) {
        JValue::MemberIterator it = value.FindMember(name);
        return it == value.MemberEnd() ? nullptr : &it->value;
    }
    std::string path = std::string("/") + name;
    rapidjson::GenericPointer<JValue> pointer(path.c_str());
    return pointer.IsValid() ? pointer.Get(value) : nullptr;
}

namespace
{

// One step of a walk down a document: a container and the index of the child taken in it.
struct JsonStep {
    const JValue* container;
    rapidjson::SizeType index;
};

// Takes object children in member order and array children by index. nullptr past the end, or for
// a scalar, tells WalkJson the container is spent.
const JValue* ChildAt(const JValue& container, rapidjson::SizeType i)
{
    if (container.IsObject())
        return i < container.MemberCount() ? &(container.MemberBegin() + i)->value : nullptr;
    if (container.IsArray())
        return i < container.Size() ? &container[i] : nullptr;
    return nullptr;
}

// Visits doc, then every value below it in document order, with the steps that lead to it;
// the walk ends when visit returns true. A loop rather than recursion: the parser takes any
// depth.
template <class Visit> void WalkJson(const JValue& doc, Visit&& visit)
{
    // steps runs from doc down to the container of the current child; the index in each step is
    // the child taken there. For {"a":[5]}, 5 is visited with steps [{doc,0},{array,0}], which
    // PathOf turns into "/a/0".
    std::vector<JsonStep> steps;
    if (visit(doc, steps))
        return;
    steps.push_back({&doc, 0});
    while (!steps.empty()) {
        JsonStep& top       = steps.back();
        const JValue* child = ChildAt(*top.container, top.index);
        // Container spent: drop it and move its parent on to the next sibling.
        if (!child) {
            steps.pop_back();
            if (!steps.empty())
                ++steps.back().index;
        } else if (visit(*child, steps))
            return;
        else if (child->IsObject() || child->IsArray())
            steps.push_back({child, 0});
        else
            ++top.index;
    }
}

// A JSON Pointer token: "~" and "/" escaped.
void AppendToken(std::string& path, const char* key, size_t length)
{
    // Each character is escaped on its own, so key "a/~b" gives "/a~1~0b".
    path += '/';
    for (size_t i = 0; i < length; ++i) {
        if (key[i] == '~')
            path += "~0";
        else if (key[i] == '/')
            path += "~1";
        else
            path += key[i];
    }
}

// Empty steps give "", the path of the root.
std::string PathOf(const std::vector<JsonStep>& steps)
{
    std::string path;
    for (const JsonStep& s : steps) {
        if (s.container->IsArray()) {
            path += '/';
            path += std::to_string(s.index);
        } else {
            const JValue& name = (s.container->MemberBegin() + s.index)->name;
            AppendToken(path, name.GetString(), name.GetStringLength());
        }
    }
    return path;
}

// A value as JSON text, for a message; a fraction or exponent in the fewest digits that read
// back as the number read.
std::string ValueText(const JValue& v)
{
    // A double never round-trips in fewer than 1 digit and always does by 17, so the loop keeps
    // the shortest. 0.1 gives "0.1" at one digit. Integers go through the Writer instead.
    if (v.IsDouble()) {
        char number[32];
        for (int digits = 1; digits <= 17; ++digits) {
            snprintf(number, sizeof number, "%.*g", digits, v.GetDouble());
            if (strtod(number, nullptr) == v.GetDouble())
                break;
        }
        return number;
    }
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    v.Accept(writer);
    return std::string(text.GetString(), text.GetSize());
}

// whole false means a fractional value. Otherwise the range is printed, e.g. bits 8 gives "(0 to
// 255)".
bool Refuse(const JValue& doc, const JValue& v, unsigned bits, bool whole)
{
    const std::string path = JsonPathOf(doc, v), text = ValueText(v);
    if (!whole)
        fprintf(stderr, "\"%s\": %s is not a whole number\n", path.c_str(), text.c_str());
    else
        fprintf(stderr, "\"%s\": %s does not fit %u bit%s (0 to %llu)\n", path.c_str(),
                text.c_str(), bits, bits == 1 ? "" : "s",
                (unsigned long long)((uint64_t(1) << bits) - 1));
    return false;
}

// The index of the first member whose key an earlier member has, else 0. Few members are
// compared pairwise; many are sorted by key first.
rapidjson::SizeType RepeatedKey(const JValue& object, std::vector<rapidjson::SizeType>& order)
{
    // Index 0 is never a repeat, so 0 can mean "none".
    const rapidjson::SizeType n = object.MemberCount();
    auto name                   = [&](rapidjson::SizeType i) -> const JValue& {
        return (object.MemberBegin() + i)->name;
    };
    auto same = [&](rapidjson::SizeType i, rapidjson::SizeType j) {
        return name(i).GetStringLength() == name(j).GetStringLength() &&
               memcmp(name(i).GetString(), name(j).GetString(), name(i).GetStringLength()) == 0;
    };
    // Scanning j upward returns the smallest repeated index first.
    if (n <= 32) {
        for (rapidjson::SizeType j = 1; j < n; ++j)
            for (rapidjson::SizeType i = 0; i < j; ++i)
                if (same(i, j))
                    return j;
        return 0;
    }
    // order belongs to the caller, so its storage is reused across the objects of one walk.
    order.resize(n);
    for (rapidjson::SizeType i = 0; i < n; ++i)
        order[i] = i;
    // Ordering is bytewise, then shorter first, then by index. Equal keys thus sit together in
    // member order, and every one but the first of each run is a repeat. For keys b, a, b, order
    // is [1,0,2] and the result is 2, as the pairwise branch would give.
    auto before = [&](rapidjson::SizeType i, rapidjson::SizeType j) {
        const JValue &a = name(i), &b = name(j);
        const size_t common = std::min(a.GetStringLength(), b.GetStringLength());
        int c               = memcmp(a.GetString(), b.GetString(), common);
        if (c != 0)
            return c < 0;
        if (a.GetStringLength() != b.GetStringLength())
            return a.GetStringLength() < b.GetStringLength();
        return i < j;
    };
    std::sort(order.begin(), order.end(), before);
    rapidjson::SizeType first = 0;
    for (rapidjson::SizeType k = 1; k < n; ++k)
        if (same(order[k - 1], order[k]) && (first == 0 || order[k] < first))
            first = order[k];
    return first;
}

} // namespace

std::string JsonPathOf(const JValue& doc, const JValue& target)
{
    std::string path;
    // Matching is by address, so target must live inside doc, not be a copy; the walk stops at the
    // first match.
    WalkJson(doc, [&](const JValue& v, const std::vector<JsonStep>& steps) {
        if (&v != &target)
            return false;
        path = PathOf(steps);
        return true;
    });
    return path;
}

bool JsonFieldNumber(const JValue& doc, const JValue& v, unsigned bits, uint32_t& out)
{
    // With bits 32 this is 0xFFFFFFFF, which still fits out.
    const uint64_t most = (uint64_t(1) << bits) - 1;
    // Integer text lands here. A negative integer fails IsUint64 and is not a double, so it gets
    // the range message.
    if (v.IsUint64() && v.GetUint64() <= most) {
        out = uint32_t(v.GetUint64());
        return true;
    }
    // Text with a fraction or exponent is parsed as a double. 1e3 is 1000.0 and accepted; 2.5 is
    // refused as not whole.
    if (v.IsDouble()) {
        const double d = v.GetDouble();
        if (d != std::floor(d))
            return Refuse(doc, v, bits, false);
        // A whole double out of range, such as 256.0 for 8 bits, falls through to the range
        // message.
        if (d >= 0 && d <= double(most)) {
            out = uint32_t(d);
            return true;
        }
    }
    return Refuse(doc, v, bits, true);
}

bool JsonFieldCode(const JValue& doc, const JValue& text, unsigned bits, uint32_t code)
{
    // Testing bits >= 32 first avoids shifting by 32. With bits 4, code 17 gives 17 >> 4 == 1 and
    // is refused.
    return bits >= 32 || code >> bits == 0 || Refuse(doc, text, bits, true);
}

void ReportJsonBytesMisfit(const JValue& doc, const JValue& text, size_t bytes)
{
    fprintf(stderr, "\"%s\": %s does not fit %zu bytes\n", JsonPathOf(doc, text).c_str(),
            ValueText(text).c_str(), bytes);
}

bool ReadJsonUint(const JValue& doc, const char* name, JValue& value, unsigned bits,
                  uint32_t* flags, uint32_t& out)
{
    return JsonUintOf(doc, name, GetJsonMember(name, value), bits, flags, out);
}

bool JsonUintOf(const JValue& doc, const char* name, const JValue* member, unsigned bits,
                uint32_t* flags, uint32_t& out)
{
    // Only a present number can fail. Anything else yields out 0 and true.
    if (member && member->IsNumber())
        return JsonFieldNumber(doc, *member, bits, out);
    out = 0;
    if (flags) {
        fprintf(stderr, "failed to read %s\n", name);
        *flags |= 1;
    }
    return true;
}

int CheckJsonKeys(const JValue& doc)
{
    std::vector<rapidjson::SizeType> order;
    int result = 0;
    // The walk stops at the first object in document order that repeats a key, so at most one line
    // is printed.
    WalkJson(doc, [&](const JValue& v, const std::vector<JsonStep>& steps) {
        rapidjson::SizeType twice = v.IsObject() ? RepeatedKey(v, order) : 0;
        if (!twice)
            return false;
        std::string path  = PathOf(steps);
        const JValue& key = (v.MemberBegin() + twice)->name;
        // The repeated key equals an earlier one, so appending its token to the object's path
        // names it.
        AppendToken(path, key.GetString(), key.GetStringLength());
        fprintf(stderr, "\"%s\": key given twice\n", path.c_str());
        result = 1;
        return true;
    });
    return result;
}

const char* ReadJsonString(const char* name, JValue& value, uint32_t* flags, size_t* length)
{
    return JsonStringOf(name, GetJsonMember(name, value), flags, length);
}

const char* JsonStringOf(const char* name, const JValue* member, uint32_t* flags, size_t* length)
{
    // The returned text is owned by the document and may hold zero bytes before length.
    if (member && member->IsString()) {
        if (length)
            *length = member->GetStringLength();
        return member->GetString();
    }
    if (flags) {
        fprintf(stderr, "failed to read %s\n", name);
        *flags |= 1;
    }
    if (length)
        *length = 0;
    return nullptr;
}

void WriteJsonArea(JWriter& w, const char* key, const uint8_t* area, size_t length)
{
    // Trailing zeros are trimmed but the first byte is kept: {1,0,2,0,0} writes [1,0,2], and all
    // zeros write [0].
    size_t used = length;
    while (used > 1 && area[used - 1] == 0)
        --used;
    w.Key(key);
    w.StartArray();
    // used is 0 only when length is 0, which still writes one element.
    if (used == 0)
        w.Uint(0);
    for (size_t i = 0; i < used; ++i)
        w.Uint(area[i]);
    w.EndArray();
}

bool ReadJsonArea(const JValue& doc, JValue& object, const char* key, uint8_t* area, size_t length)
{
    return JsonAreaOf(doc, GetJsonMember(key, object), area, length);
}

bool JsonAreaOf(const JValue& doc, const JValue* member, uint8_t* area, size_t length)
{
    // Zeroing first restores what WriteJsonArea trimmed, since a short array leaves the tail at 0.
    memset(area, 0, length);
    if (!member || !member->IsArray())
        return true;
    size_t k = 0;
    for (const JValue& element : member->GetArray()) {
        if (k >= length)
            break;
        uint32_t byte = 0;
        // Non-numbers skip the check and store 0. A fraction, or a number over 255, is reported
        // and stops the read with the earlier bytes already stored.
        if (element.IsNumber() && !JsonFieldNumber(doc, element, 8, byte))
            return false;
        area[k++] = uint8_t(byte);
    }
    return true;
}

// An empty vector gives "0x".
std::string FormatDiscIdHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text           = "0x";
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "0xABC" pads to "0ABC" and gives {0x0A, 0xBC}. "0x" alone gives no bytes and 0. Only a
// lower-case x is accepted.
int ParseDiscIdHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    // The whole JSON string counts: a zero byte inside is not a digit either.
    if (text.compare(0, 2, "0x") != 0)
        return 1;
    std::string digits = text.substr(2);
    if (digits.size() % 2)
        digits.insert(digits.begin(), '0');
    // Digit by digit: a sign, a blank or a second "0x" is not a digit.
    bytes.assign(digits.size() / 2, 0);
    // On a bad digit the earlier bytes are already stored and the rest stay 0.
    for (size_t i = 0; i < bytes.size(); ++i) {
        int hi = HexDigit(digits[2 * i]), lo = HexDigit(digits[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return 1;
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    return 0;
}
