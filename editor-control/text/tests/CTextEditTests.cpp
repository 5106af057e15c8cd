#include "TextTestSupport.h"
