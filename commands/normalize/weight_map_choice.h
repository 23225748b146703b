// The user's choice among the candidate weight maps, made on the normalize panel.
#pragma once

#include "commands/normalize/normalize_context.h"

// Shows the mapCount candidates; the user's clicks land in chosen, and a
// confirmed choice sets chosenCount. Answers as runNormalizePanel.
int chooseWeightMaps(GlobalFunc* global, NormalizeContext* context, int build);
