// What every weight tool asks of the host before it starts, and the mesh
// edits' modes and endings they share.
#pragma once

#include "host/modeling.h"

struct ToolServices {
  GlobalFunc* global;
  const LWObjectFuncs* objectFuncs;
  const LWMessageFuncs* messages;
  const LWStateQueryFuncs* stateQuery;
  const LWModCommand* command;
};

// "Scene Objects 4", "Info Messages 2" and "LWM: State Query 3", in this
// order, as NormalizeWghtMap asks; false when one is missing (the activation
// then answers 2 and shows nothing).
bool findToolServices(GlobalFunc* global, void* local, ToolServices* services);

inline constexpr int32_t surveyEditMode = 0x8001;
inline constexpr int32_t writingEditMode = 1;

inline void closeEdit(MeshEditOp** edit, EDError code) {
  (*edit)->done((*edit)->state, code, 0);
  *edit = nullptr;
}

// Whether the chooser panel's answer lets the run go on (1); -1 and -2 are
// told ("not select Maps", "err"), every other answer ends it in silence.
bool panelAnswered(const LWMessageFuncs* messages, int answer);

// The writing edit, or null (told: the host refused it).
MeshEditOp* beginWritingEdit(const ToolServices& services);

// Closes the writing edit: kept when the tool wrote, discarded (and "err" told) when its memory ran out.
void endWritingEdit(const ToolServices& services, MeshEditOp** edit, bool written);
