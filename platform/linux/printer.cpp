#include "platform/linux/printer.h"
