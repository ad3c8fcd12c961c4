/*
 * Gives every caller the same Routes table, built on first call.
 */
#include "ui/frame/routes.h"

namespace tivu
{

Routes &routes()
{
    static Routes table;
    return table;
}

} // namespace tivu
