// What an input holds, told from its first bytes: a transport stream, an H.264 elementary
// stream, or neither. An elementary stream begins with zero bytes or a start code, never with
// the sync byte, so the two kinds cannot be confused.
#pragma once

#include <cstddef>
#include <cstdint>

class InputHead;

enum class StreamKind { kNeither, kTransportStream, kElementaryStream };

// The bytes that hold the sync bytes of the first three packets.
constexpr size_t kTransportStreamHead = 4 + 2 * 192 + 1;
// How far an elementary stream is searched for its first start code.
constexpr size_t kElementaryStreamHead = size_t(4) << 20;

// True when the sync byte 0x47 begins each of the first three packets, 188 bytes apart from
// offset 0 or 192 apart from offset 4; of a shorter input each packet that begins in it, and
// at least one must.
bool IsTransportStreamHead(const uint8_t* bytes, size_t size);

// Reads as much of the input as tells its kind: its first packets, then (unless transportOnly,
// which gives kTransportStream or kNeither) up to its first start code 00 00 01 within the
// first 4 MiB.
StreamKind ReadStreamKind(InputHead& head, bool transportOnly);

// True when name is an existing regular file that holds a transport stream or an H.264 stream.
bool IsVideoStreamFile(const char* name);
