/*
 * Turns an lwo::Error's fault into a report's stable code; the output flag chooses between
 * object.* and output.* for the three faults that reading and writing share.
 */
#include "cli/options/error_codes.h"

#include "lwo/errors.h"

namespace cli {

const char* fileErrorCode(const lwo::Error& error, bool output) {
  switch (error.fault()) {
    case lwo::Fault::malformed: return output ? errorOutputUnwritable : errorObjectDamaged;
    case lwo::Fault::notAnObject: return errorObjectNotLwo;
    case lwo::Fault::unreadable: return output ? errorOutputRefused : errorObjectUnreadable;
    case lwo::Fault::tooLarge: return output ? errorOutputUnwritable : errorObjectTooLarge;
    case lwo::Fault::refused: return errorOutputRefused;
    case lwo::Fault::busy: return errorOutputBusy;
    case lwo::Fault::changed: return errorOutputChanged;
    case lwo::Fault::unwritable: return errorOutputUnwritable;
  }
  // Reached only by a fault value that has no case above.
  return errorInternal;
}

}  // namespace cli
