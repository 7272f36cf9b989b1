// The texts that the scan pass writes into the main window's progress and status labels.
#pragma once

#include <cstdint>
#include <string>

#include "scan/signatures.hpp"

namespace scan {

inline constexpr const char* kNothingFound = "No music files found!";

// " 3 possible music file(s) found."
std::string countText(std::int64_t entries);

// The share of the file read before a chunk, in percent: 100 - remaining / length * 100.
double progressValue(std::int64_t remaining, std::int64_t length);

// The progress value rounded to the nearest integer, halves to the even neighbour.
std::int64_t roundedProgress(double value);

// 0xDB per three whole percent, 0xB0 up to 31 characters, then the rounded value and "%".
// The bar is not cut at 31 cells, so from 96% on it holds 32 or 33 full blocks.
std::string progressText(std::int64_t rounded);

// The bar after the last chunk: 31 full blocks and " 100%".
std::string finalProgressText();

// A hit's status text: its message and the signature's file offset as number text.
std::string hitText(const Signature& sig, std::int64_t fileOffset);

}  // namespace scan
