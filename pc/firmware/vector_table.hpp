#pragma once
// The interrupt vector table at 0000:0000 as the firmware and DOS leave it
// before a program starts.
namespace pc::firmware {

void build_vector_table();

}  // namespace pc::firmware
