/*
 * Defines fixed error messages, each pairing an error kind with its text, for failures found by
 * the program's own checks.
 */
#include "process/process.h"

namespace tollvane {

const ErrorMessage kProgramHasNoFileName{SystemErrorKind::InvalidInput, "program path has no file name"};
const ErrorMessage kNulInProvidedData{SystemErrorKind::InvalidInput, "nul byte found in provided data"};
// The one message here of kind NotFound; the others report unusable input.
const ErrorMessage kProgramNotFound{SystemErrorKind::NotFound, "program not found"};
const ErrorMessage kInvalidBatchScriptPath{SystemErrorKind::InvalidInput,
                                           "Windows file names may not contain `\"` or end with `\\`"};
const ErrorMessage kInvalidBatchArguments{SystemErrorKind::InvalidInput, "batch file arguments are invalid"};

}  // namespace tollvane
