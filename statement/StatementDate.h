#pragma once
// The date value of the statement model.

#include "platform/rtl/DateTime.h"

// Days since 30 December 1899, the time of day as the fraction; 0 = no date.
using TDate = rtl::TDateTime;
