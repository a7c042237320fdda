package com.corvanta.avatar.sdk;

public final class Environment {
    private Environment() {
    }

    public static void initialize(Object activity) {
        if (activity == null)
            throw new IllegalArgumentException("the environment needs the host's activity");
    }
}
