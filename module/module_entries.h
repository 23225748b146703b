// What both module files give the host besides their servers: the start-up
// and shut-down entries of the descriptor and the tag list every server shares.
#pragma once

#include "host/module_descriptor.h"

void* moduleStartup();  // answers 4
void moduleShutdown(void* startupValue);
extern const ServerTagInfo serverTags[3];

// The descriptor over a module's server table, its last record all null.
#define BRACKWEN_MODULE_DESCRIPTOR(servers)                                                                 \
  extern "C" {                                                                                              \
  MODULE_EXPORT extern const ModuleDescriptor _mod_descrip;                                                 \
  const ModuleDescriptor _mod_descrip = {                                                                   \
      MODULE_SYNC_WORD, MODULE_INTERFACE_VERSION, MODULE_MACHINE_WORD, 0, moduleStartup, moduleShutdown, servers, \
  };                                                                                                        \
  }
