#pragma once
// DOS's part of low memory before a program starts: the communication area
// at 0050:0000 (left zero) and the kernel area at 0070:0000 with its
// character device chain and the entry points its vectors point at.
namespace pc::firmware {

void build_dos_area();

}  // namespace pc::firmware
