#include "SimHaptics.h"

namespace ferlune {
namespace {

class SimActuator final : public HapticActuator {
public:
    SimActuator(SimHaptics& owner, std::uint64_t id) : owner_(owner), id_(id) {}

    int open() override {
        if (owner_.failOpen.contains(id_)) {
            return -1;
        }
        owner_.opened.push_back(id_);
        return 0;
    }
    int actuate(int actuationID) override {
        if (owner_.failActuate.contains(id_)) {
            return -1;
        }
        owner_.actuations.push_back({id_, actuationID});
        return 0;
    }
    void close() override { owner_.closed.push_back(id_); }

private:
    SimHaptics& owner_;
    std::uint64_t id_;
};

} // namespace

std::shared_ptr<HapticActuator> SimHaptics::create(std::uint64_t deviceID) {
    created.push_back(deviceID);
    if (noActuator.contains(deviceID)) {
        return nullptr;
    }
    return std::make_shared<SimActuator>(*this, deviceID);
}

} // namespace ferlune
