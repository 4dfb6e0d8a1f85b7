#pragma once

// The resources of every Windows program of Ketrilo (ketrilo.rc.in); also
// read by the resource compiler.
#define KETRILO_ICON_ID 1
