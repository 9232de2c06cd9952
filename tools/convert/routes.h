// Varnel's command line and its conversion routes.
#pragma once

#include "common/file_identity.h"

#include <cstdint>
#include <string>

void PrintUsage(const char* name);
void PrintBanner();

// What an output holds: a file of the other kind is never written over.
enum class OutputKind { kJson, kBinary };
// Before anything is written: refuses an output that is the input (the same file once links are
// followed), a WAV sample file, or an existing regular file of the other kind (a disc
// navigation file by its type code, a JSON file by its first non-blank byte), with its reason
// and "Save failed".
bool OutputAllowed(const char* name, const FileIdentity& input, OutputKind kind);

// Binary disc file to JSON; output nullptr means standard output.
int ConvertToJson(const char* input, const char* output);
// JSON to binary disc file; input nullptr means standard input.
int ConvertToBinary(const char* input, const char* output, uint32_t padding);

// Varnel's main: argument scan and route choice.
int VarnelMain(int argc, char** argv);
