#include "commands/tools/tool_services.h"

#include "host/services.h"

bool findToolServices(GlobalFunc* global, void* local, ToolServices* services) {
  services->global = global;
  services->objectFuncs = findService(global, objectService);
  services->messages = findService(global, messageService);
  services->stateQuery = findService(global, stateQueryService);
  services->command = static_cast<const LWModCommand*>(local);
  return services->objectFuncs != nullptr && services->messages != nullptr && services->stateQuery != nullptr &&
         services->command != nullptr;
}
