// Named-pipe-aware opening, chunked reading and byte-wise file comparison.
#pragma once

#include "platform/win32_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr size_t kCompareChunkSize = 1048576;

// True for names of the form \\server\pipe\name (separators '\\' or '/').
bool IsNamedPipePath(const char* name);

// Opens a file for reading; a pipe name is retried for about a minute until it exists. The
// input an InputHead handed over is taken over instead of opened again.
FileHandle OpenForRead(const char* name);

// One read, as a pipe delivers it: 1 with *got bytes, 0 at the end of the data (a pipe whose
// writer has gone included), -1 on a read error; *got is 0 unless 1. From an input taken over
// from an InputHead, its bytes come first.
int ReadSome(FileHandle h, uint8_t* buffer, size_t size, size_t* got);

// Reads until size bytes are in or the data ends; 0 or 105 (read error).
int ReadChunk(FileHandle h, uint8_t* buffer, size_t size, size_t* count);

// The first bytes of an input, read to tell what it holds before anything is done with it.
class InputHead
{
  public:
    InputHead() = default;
    // Closes the input unless it was handed over.
    ~InputHead();
    InputHead(const InputHead&)            = delete;
    InputHead& operator=(const InputHead&) = delete;

    // Opens name through OpenForRead; false when it cannot be opened.
    bool Open(const char* name);
    // Reads until size bytes are held, or the data ends or fails.
    void ReadTo(size_t size);
    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }
    // The data has ended or failed: the bytes held are all there are.
    bool Ended() const { return m_last <= 0; }
    bool Failed() const { return m_last < 0; }
    // Leaves the input to the next OpenForRead of its name. A regular file is simply opened
    // again; a FIFO, pipe or device cannot be read twice, so its handle and bytes are kept,
    // and that OpenForRead takes the handle over with the bytes to deliver first.
    void HandOver();

  private:
    std::string m_name;
    FileHandle m_handle = kInvalidFileHandle;
    std::vector<uint8_t> m_bytes;
    int m_last = 1; // the last ReadSome's result
};

// Closes an input handed over that no OpenForRead took, and forgets the one taken.
void ReleaseHandedOverInput();

// -1, 0 or 1 (sign of the first difference, B minus A), or 101, 105 or 200.
int CompareFiles(const char* a, const char* b, uint64_t* sizeA, uint64_t* sizeB,
                 uint64_t* position);

// Compares the two files and prints one line about them.
void ReportComparison(FILE* stream, const char* a, const char* b);
