// A context and a pipeline on it, both released after each test.
#ifndef KELVARON_TESTS_PIPELINE_FIXTURE_H
#define KELVARON_TESTS_PIPELINE_FIXTURE_H

#include <gtest/gtest.h>

#include "pipeline/pipeline.h"

struct PipelineTest : ::testing::Test {
    RenderContext *context = context_create();
    Pipeline *p = pipeline_create(context);
    void TearDown() override {
        pipeline_release(p);
        context_release(context);
    }
};

#endif
