// Starting the game: command line and program path, environment block, standard handles and
// process creation. Each concept has a header of its own; this one gathers them.
#pragma once

#include "process/command_line.h"
#include "process/environment.h"
#include "process/program_path.h"
#include "process/start_process.h"
