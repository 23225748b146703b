#include "host/command_calls.h"

#include <string.h>

#include "host/host_version.h"

namespace {

// Only the type word and the value are set; the rest of the record stays zero.
DynaValue stringArgument(const char* text) {
  DynaValue argument;
  memset(&argument, 0, sizeof argument);
  argument.str.type = DY_STRING;
  argument.str.buf = const_cast<char*>(text);  // the host only reads it during execute
  return argument;
}

DynaValue vectorArgument(double x, double y, double z) {
  DynaValue argument;
  memset(&argument, 0, sizeof argument);
  argument.fvec.type = DY_VFLOAT;
  argument.fvec.val[0] = x;
  argument.fvec.val[1] = y;
  argument.fvec.val[2] = z;
  return argument;
}

}  // namespace

void typeText(LWID type, char text[5]) {
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((type >> (24 - 8 * i)) & 0xffu);
  text[4] = '\0';
}

void reselectMaps(const LWModCommand* command, const RememberedMap* maps, int count) {
  LWCommandCode code = command->lookup(command->data, "SELECTVMAP");
  char type[5];
  for (int i = 0; i < count; ++i) {
    if (maps[i].name == nullptr) continue;
    typeText(maps[i].type, type);
    DynaValue arguments[2] = {stringArgument(type), stringArgument(maps[i].name)};
    command->execute(command->data, code, 2, arguments, 1, nullptr);
  }
}

void switchToPointMode(GlobalFunc* global, const LWModCommand* command) {
  uint32_t value = productInfo(global);
  if (hasPointModeCommand(value)) {
    LWCommandCode code = command->lookup(command->data, "POINT_MODE");
    command->execute(command->data, code, 0, nullptr, 1, nullptr);
    return;
  }
  // Older hosts have no "POINT_MODE"; a point selection puts them in point mode, and a
// volume of one far corner adds nothing to the cleared selection.
  LWCommandCode code = command->lookup(command->data, "SEL_POINT");
  DynaValue arguments[4] = {
      stringArgument("CLEAR"),
      stringArgument("VOLUME"),
      vectorArgument(10000.0, 10000.0, 10000.0),
      vectorArgument(10000.0, 10000.0, 10000.0),
  };
  command->execute(command->data, code, 4, arguments, 1, nullptr);
}
