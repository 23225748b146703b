/*
 * Collects the host services a weight tool works with and wraps the opening and closing of its
 * writing edit, telling the user when a step fails. An edit from beginWritingEdit has to end in
 * endWritingEdit, which also sets the caller's pointer to null.
 */
#include "commands/tools/tool_services.h"

#include "host/services.h"
#include "module/messages.h"

bool findToolServices(GlobalFunc* global, void* local, ToolServices* services) {
  // Every field is filled before the test, so after false the struct may hold some services and
  // null for others.
  services->global = global;
  services->objectFuncs = findService(global, objectService);
  services->messages = findService(global, messageService);
  services->stateQuery = findService(global, stateQueryService);
  services->command = static_cast<const LWModCommand*>(local);
  return services->objectFuncs != nullptr && services->messages != nullptr && services->stateQuery != nullptr &&
         services->command != nullptr;
}

bool panelAnswered(const LWMessageFuncs* messages, int answer) {
  if (answer == -1) messages->warning(message::nothingChosen, nullptr);
  if (answer == -2) messages->error(message::outOfMemory, nullptr);
  return answer == 1;
}

MeshEditOp* beginWritingEdit(const ToolServices& services) {
  MeshEditOp* edit = services.command->editBegin(0, 0, writingEditMode);
  if (edit == nullptr) services.messages->warning(message::writingEditRefused, nullptr);
  return edit;
}

void endWritingEdit(const ToolServices& services, MeshEditOp** edit, bool written) {
  if (written) {
    closeEdit(edit, EDERR_NONE);
  } else {
    // Told while the edit is still open; the discard follows.
    services.messages->error(message::outOfMemory, nullptr);
    closeEdit(edit, EDERR_DISCARD);
  }
}
