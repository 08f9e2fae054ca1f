#pragma once
// The software-interrupt gateway: the only road from a program to the
// firmware and DOS services.
#include "common/registers.hpp"

// Raises software interrupt `number` with the request's registers; DS and ES
// are the program's data segment. The request is read whole before the
// service runs, so request and reply may be the same record. A number
// outside 0..255 raises nothing, leaves the reply untouched and sets
// `number` to -1.
void call_interrupt(int16_t& number, const RegisterSet& request, RegisterSet& reply);

// The same, with DS and ES taken from the request (-1 keeps the data
// segment) and stored into the reply.
void call_interrupt_ex(int16_t& number, const RegisterSetEx& request, RegisterSetEx& reply);
