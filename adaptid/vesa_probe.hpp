#pragma once
// The VESA probe: asks the video firmware for its VBE controller
// information and reports the signature and the version bytes, or that
// the firmware is not VESA compliant. Ends the program.
[[noreturn]] void probe_vesa();
