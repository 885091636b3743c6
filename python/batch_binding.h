#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/episode_arguments.h"
#include "python/episode_batch.h"

// Many episodes of a task (episode_batch.h) stepped together in C++ threads, the interpreter let
// go, for VectorEnv and TeamVectorEnv. `Arrays` makes the numpy arrays a step returns for
// `count` environments: Arrays(count, batch), with `pointers` (the Task's Outputs) into them and
// tuple(); and Arrays::shapeOf(count, batch), the shape of the actions, an environment's
// observation rows before the floats of one.
template <class Task, class Arrays>
class BatchBinding {
  public:
    using Batch = EpisodeBatch<Task>;

    BatchBinding(std::size_t n, const std::shared_ptr<const SensorImage>& map,
                 const typename Task::Options& options, std::size_t threads,
                 pybind11::handle batchSize, std::size_t episodeBytes)
        : batch_((refuseBeyondMemory(n, episodeBytes, *map), n), map, options, threads) {
        batchSize_ = batch_.size();
        if (!batchSize.is_none()) {
            batchSize_ = countOf(batchSize, "batch_size");
            if (batchSize_ > batch_.size())
                throw pybind11::value_error(
                    "batch_size must be from 1 to n = " + std::to_string(batch_.size()) + ", not " +
                    std::to_string(batchSize_));
        }
    }

    pybind11::array_t<float> reset(pybind11::handle seed) {
        const std::size_t n = batch_.size();
        const std::vector<std::uint64_t> seeds = batchSeedsOf(seed, n);
        const BatchLock lock(busy_);
        // Until this reset is through, the batch is not one to step: a refused start or Ctrl-C
        // leaves some episodes new and some old.
        ready_ = false;
        std::vector<pybind11::ssize_t> shape;
        for (const std::size_t extent : Arrays::shapeOf(n, batch_))
            shape.push_back(pybind11::ssize_t(extent));
        shape.push_back(OBSERVATION_SIZE);
        pybind11::array_t<float> observations(shape);
        float* const out = observations.mutable_data();
        for (std::size_t first = 0; first < n; first += RESETS_BETWEEN_SIGNAL_CHECKS) {
            const std::size_t end = std::min(n, first + RESETS_BETWEEN_SIGNAL_CHECKS);
            std::string problem;
            {
                const pybind11::gil_scoped_release release;
                problem = batch_.reset(first, end, seeds.empty() ? nullptr : seeds.data(), out);
            }
            if (!problem.empty()) throw pybind11::value_error("start refused: " + problem);
            if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
        }
        ready_ = true;
        return observations;
    }

    pybind11::tuple step(pybind11::handle actions) {
        const std::size_t n = batch_.size();
        const std::vector<std::int64_t> chosen = actionsOf(actions, n, Arrays::shapeOf(n, batch_));
        const BatchLock lock(busy_);
        if (!ready_) throw std::runtime_error("reset() must come before step()");
        if (batch_.inFlight() > 0)
            throw std::runtime_error("step() steps every environment: recv() the " +
                                     std::to_string(batch_.inFlight()) + " sent first, or reset()");
        Arrays outputs(n, batch_);
        std::string problem;
        {
            const pybind11::gil_scoped_release release;
            problem = batch_.step(chosen.data(), outputs.pointers);
        }
        if (!problem.empty()) throw std::runtime_error(problem);
        return outputs.tuple();
    }

    void send(pybind11::handle actions, pybind11::handle envIds) {
        const std::size_t n = batch_.size();
        std::vector<std::size_t> ids(n);
        if (envIds.is_none())
            std::iota(ids.begin(), ids.end(), 0);
        else
            ids = idsOf(envIds, n);
        const std::vector<std::int64_t> chosen =
            actionsOf(actions, ids.size(), Arrays::shapeOf(ids.size(), batch_));
        const BatchLock lock(busy_);
        if (!ready_) throw std::runtime_error("reset() must come before send()");
        for (const std::size_t i : ids)
            if (batch_.inFlight(i))
                throw pybind11::value_error("environment " + std::to_string(i) +
                                            " was sent and not yet received");
        batch_.send(ids.data(), chosen.data(), ids.size());
    }

    pybind11::tuple recv() {
        const BatchLock lock(busy_);
        if (batch_.inFlight() < batchSize_)
            throw pybind11::value_error(
                "recv() returns batch_size = " + std::to_string(batchSize_) +
                " environments, but " + std::to_string(batch_.inFlight()) +
                " are sent and not yet received: send() them first");
        Arrays outputs(batchSize_, batch_);
        pybind11::array_t<std::int64_t> ids(batchSize_);
        std::vector<std::size_t> received(batchSize_);
        std::string problem;
        {
            const pybind11::gil_scoped_release release;
            problem = batch_.receive(batchSize_, received.data(), outputs.pointers);
        }
        if (!problem.empty()) throw std::runtime_error(problem);
        std::copy(received.begin(), received.end(), ids.mutable_data());
        return pybind11::make_tuple(ids) + outputs.tuple();
    }

    std::size_t size() const { return batch_.size(); }
    std::size_t batchSize() const { return batchSize_; }
    long long limit() { return batch_.episode(0).options().steps; }
    std::size_t threads() const { return batch_.threads(); }
    // An episode's actions: its robots.
    std::size_t robots() const { return batch_.actions(); }

    // Episode `index`, begun, while no other thread steps the batch: what `use` makes of it.
    template <class Use>
    auto withEpisode(pybind11::handle index, Use use) {
        const BatchLock lock(busy_);
        const std::size_t i = countOf(index, "index", 0);
        if (i >= batch_.size()) throw pybind11::index_error("no episode " + std::to_string(i));
        if (!batch_.episode(i).begun()) throw std::runtime_error("reset() must come first");
        return use(batch_.episode(i));
    }

  private:
    // Episodes reset between two looks for a pending signal (Ctrl-C): a few milliseconds of
    // work on each thread.
    static constexpr std::size_t RESETS_BETWEEN_SIGNAL_CHECKS = 64;

    Batch batch_;
    std::size_t batchSize_;  // what recv returns
    std::mutex busy_;
    bool ready_ = false;  // reset has gone through, to the last episode
};

// Binds the members every batch has.
template <class Binding, class Holder>
void defineBatch(Holder& holder) {
    holder.def("reset", &Binding::reset, pybind11::arg("seed"))
        .def("step", &Binding::step, pybind11::arg("actions"))
        .def("send", &Binding::send, pybind11::arg("actions"), pybind11::arg("env_ids"))
        .def("recv", &Binding::recv)
        .def_property_readonly("size", &Binding::size)
        .def_property_readonly("batch_size", &Binding::batchSize)
        .def_property_readonly("threads", &Binding::threads)
        .def_property_readonly("limit", &Binding::limit);
}
