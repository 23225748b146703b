/* What the module uses of the Modeler's panel toolkit, "LWPanelServices". */
#ifndef BRACKWEN_HOST_PANELS_H
#define BRACKWEN_HOST_PANELS_H

#include "host/contract.h"

BRACKWEN_C_BEGIN

#define LWPANELFUNCS_GLOBAL "LWPanelServices"

typedef struct st_LWPanel* LWPanelID;
typedef struct st_LWControl LWControl;
typedef uint16_t LWDualKey;

/* Control attribute value: type word (LWT_INTEGER), an int slot, a pointer
 * slot. The host's record is a 40-byte union: declared whole, so a host that
 * copies all of it never writes past the module's variable. */
#define LWT_INTEGER 2
typedef struct st_LWValue {
  int32_t type;
  int32_t intv;
  void* ptr;
  unsigned char rest[24];
} LWValue;
BRACKWEN_STATIC_ASSERT(offsetof(LWValue, intv) == 4, "int slot is the second 32-bit word");
BRACKWEN_STATIC_ASSERT(offsetof(LWValue, ptr) == 8, "pointer slot is the second 64-bit word");
BRACKWEN_STATIC_ASSERT(sizeof(LWValue) == 40, "the host's value record");

/* Control tags */
#define CTL_X 0
#define CTL_Y 1
#define CTL_VALUE 4
#define CTL_USERDRAW 14 /* event callback, pointer slot */
#define CTL_USERDATA 16 /* pointer slot */
#define CTL_PANEL 17    /* get: owning panel, pointer slot */

/* Control draw modes */
#define DR_ERASE 0
#define DR_RENDER 1
#define DR_REFRESH 3

/* Panel tags */
#define PAN_X 0
#define PAN_Y 1
#define PAN_W 2
#define PAN_H 3
#define PAN_USEROPEN 9
#define PAN_USERDATA 12
#define PAN_USERKEYS 13
#define PAN_QUALIFIERS 22
#define IQ_SHIFT 2 /* qualifier bit: Shift held */

/* open() flags used by the module */
#define PANF_BLOCKING 1
#define PANF_CANCEL 2
#define PANF_MODAL (PANF_BLOCKING | PANF_CANCEL)

/* Callbacks the module installs. data is what CTL_USERDATA or PAN_USERDATA registered. */
typedef int32_t LWListCountFunc(void* data);
typedef const char* LWListNameFunc(void* data, int32_t row, int32_t column); /* row < 0: headings */
typedef int32_t LWListWidthFunc(void* data, int32_t column);
typedef void LWControlEventFunc(LWControl* control, void* data);
typedef int32_t LWPanelKeyFunc(LWPanelID panel, void* data, LWDualKey key); /* 1 handled, 0 not */
typedef void LWPanelOpenFunc(LWPanelID panel, void* data);

/* A control, owned by its panel; valid until the panel is destroyed. */
struct st_LWControl {
  void (*draw)(LWControl* control, int32_t mode);
  void (*get)(LWControl* control, int32_t tag, LWValue* value);
  void (*set)(LWControl* control, int32_t tag, LWValue* value);
  void* priv_data; /* the host's */
};
BRACKWEN_STATIC_ASSERT(offsetof(LWControl, get) == 8, "control layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWControl, set) == 16, "control layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWControl, priv_data) == 24, "control layout");

/* Descriptors, by control type name, each starting with its type code. */
#define LWT_CHOICE_TABS 9
#define LWT_BUTTON 19
#define LWT_MULTILIST 22

typedef struct st_LWTabChoiceDesc { /* "TabChoiceControl" */
  int32_t type;
  const char** items; /* null-terminated tab labels */
  int32_t vertical;   /* 0 */
} LWTabChoiceDesc;

typedef struct st_LWMultiListDesc { /* "MultiListBoxControl" */
  int32_t type;
  int32_t width;
  int32_t visibleItems;
  int32_t top; /* the first row shown; 0 */
  LWListCountFunc* count;
  LWListNameFunc* name;
  LWListWidthFunc* colWidth;
} LWMultiListDesc;

typedef struct st_LWButtonDesc { /* "ButtonControl" */
  int32_t type;
  int32_t width;
  int32_t height; /* 0: the toolkit's own */
} LWButtonDesc;

BRACKWEN_STATIC_ASSERT(offsetof(LWTabChoiceDesc, items) == 8, "tab descriptor layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWTabChoiceDesc, vertical) == 16, "tab descriptor layout");
BRACKWEN_STATIC_ASSERT(sizeof(LWTabChoiceDesc) == 24, "tab descriptor layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWMultiListDesc, width) == 4, "list descriptor layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWMultiListDesc, visibleItems) == 8, "list descriptor layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWMultiListDesc, top) == 12, "list descriptor layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWMultiListDesc, count) == 16, "list descriptor layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWMultiListDesc, name) == 24, "list descriptor layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWMultiListDesc, colWidth) == 32, "list descriptor layout");
BRACKWEN_STATIC_ASSERT(sizeof(LWMultiListDesc) == 40, "list descriptor layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWButtonDesc, width) == 4, "button descriptor layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWButtonDesc, height) == 8, "button descriptor layout");

/* "LWPanelServices", laid out as the host's record. Panel set: PAN_X..PAN_H
 * take the address of an int32_t; PAN_USERDATA the pointer itself;
 * PAN_USEROPEN and PAN_USERKEYS the function itself. Panel get PAN_QUALIFIERS
 * writes an int32_t. A panel and its controls must not be used after
 * destroy(). The module writes user_data and globalFun, nothing else. */
typedef struct st_LWPanelFuncs {
  LWPanelID (*create)(const char* title, void* reserved);
  void (*destroy)(LWPanelID panel);
  int32_t (*open)(LWPanelID panel, int32_t flags); /* blocks; 1 confirmed, 0 cancelled */
  HostSlot handle;
  HostSlot draw; /* the panel's */
  void (*close)(LWPanelID panel); /* from a callback while open() blocks */
  void (*get)(LWPanelID panel, int32_t tag, void* value);
  void (*set)(LWPanelID panel, int32_t tag, void* value);
  LWControl* (*addControl)(LWPanelID panel, const char* typeName, void* descriptor, const char* label);
  HostSlot nextControl;
  const void* drawFuncs; /* the host's drawing record; never used */
  void* user_data;       /* written by the module before it adds controls */
  GlobalFunc* globalFun; /* likewise */
} LWPanelFuncs;

BRACKWEN_STATIC_ASSERT(offsetof(LWPanelFuncs, destroy) == 8, "LWPanelFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWPanelFuncs, open) == 16, "LWPanelFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWPanelFuncs, close) == 40, "LWPanelFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWPanelFuncs, get) == 48, "LWPanelFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWPanelFuncs, set) == 56, "LWPanelFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWPanelFuncs, addControl) == 64, "LWPanelFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWPanelFuncs, drawFuncs) == 80, "LWPanelFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWPanelFuncs, user_data) == 88, "LWPanelFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWPanelFuncs, globalFun) == 96, "LWPanelFuncs layout");
BRACKWEN_STATIC_ASSERT(sizeof(LWPanelFuncs) == 104, "LWPanelFuncs layout, through globalFun");

BRACKWEN_C_END

#endif
