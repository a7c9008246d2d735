#include "supabase/client.h"
