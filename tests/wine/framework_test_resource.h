// Resource numbers of the framework tests, shared by the code and framework_test.rc.
#pragma once

#define IDD_FRAMEWORK_TEST 200  // a dialog with an OK button
