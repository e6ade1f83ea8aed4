// The tool's report in its three forms: text for people, JSON for programs, GitHub annotations.
#pragma once

#include <string>

#include "check/check.h"

namespace tollvane::check {

enum class OutputFormat { Text, Json, Github };

std::string formatText(const CheckReport& report);
std::string formatJson(const CheckReport& report);
std::string formatGithub(const CheckReport& report);

}  // namespace tollvane::check
