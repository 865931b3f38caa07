#include "pallet_report.h"
