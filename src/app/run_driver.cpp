#include "run_driver.h"
