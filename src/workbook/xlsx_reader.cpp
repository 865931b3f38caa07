#include "xlsx_reader.h"
