#pragma once

// The project's version, from the CMake project.
extern const char* const kProjectVersion;
