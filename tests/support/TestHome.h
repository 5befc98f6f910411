// The private home folder that the tests' shared main (TestMain.cpp) creates
// and points HOME at before anything else runs.
#pragma once

#include <string>

const std::string& testHomeFolder();
