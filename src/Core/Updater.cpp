#include "Updater.h"

namespace ferlune {

Updater& Updater::shared() {
    static Updater instance;
    return instance;
}

} // namespace ferlune
