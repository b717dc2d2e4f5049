// Code page 1255 codec and the digit table (work in progress).
#include "platform/platform.h"
namespace thes::platform {
uint16_t DecodeCp1255(uint8_t byte) { return byte; }
int EncodeCp1255(uint16_t unit) { return unit < 0x80 ? unit : -1; }
bool IsDigitUnit(uint16_t unit) { return unit >= '0' && unit <= '9'; }
} // namespace thes::platform
