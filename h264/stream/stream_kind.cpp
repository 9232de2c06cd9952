// Telling transport streams, elementary streams and other files apart by their first bytes.
#include "h264/stream/stream_kind.h"

#include "common/file_identity.h"
#include "common/file_utils.h"

#include <algorithm>
#include <cstring>

bool IsTransportStreamHead(const uint8_t* bytes, size_t size)
{
    auto synced = [&](size_t first, size_t packet) {
        if (size <= first)
            return false;
        for (size_t at = first; at < size && at < first + 3 * packet; at += packet)
            if (bytes[at] != 0x47)
                return false;
        return true;
    };
    return synced(0, 188) || synced(4, 192);
}

StreamKind ReadStreamKind(InputHead& head, bool transportOnly)
{
    head.ReadTo(kTransportStreamHead);
    if (IsTransportStreamHead(head.Data(), head.Size()))
        return StreamKind::kTransportStream;
    if (transportOnly)
        return StreamKind::kNeither;
    static const uint8_t kStartCode[] = {0, 0, 1};
    size_t searched                   = 0;
    for (;;) {
        size_t size = std::min(head.Size(), kElementaryStreamHead);
        if (size > searched && memmem(head.Data() + searched, size - searched, kStartCode, 3))
            return StreamKind::kElementaryStream;
        if (head.Ended() || size == kElementaryStreamHead)
            return StreamKind::kNeither;
        // A start code may straddle what was searched and what comes next.
        searched = size - 2;
        head.ReadTo(std::min(size * 4, kElementaryStreamHead));
    }
}

bool IsVideoStreamFile(const char* name)
{
    // Only a regular file is looked into, without waiting: reading a FIFO or device would take
    // its data. Its first packets, then as far as a start code is looked for.
    static const uint8_t kStartCode[] = {0, 0, 1};
    for (size_t size : {kTransportStreamHead, kElementaryStreamHead}) {
        const std::string head = FileStart(name, size);
        const auto* bytes      = reinterpret_cast<const uint8_t*>(head.data());
        if (IsTransportStreamHead(bytes, head.size()) || memmem(bytes, head.size(), kStartCode, 3))
            return true;
        if (head.size() < size)
            return false;
    }
    return false;
}
