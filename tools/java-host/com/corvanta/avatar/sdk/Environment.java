package com.corvanta.avatar.sdk;

/** Prepares the host's side of the module's native environment; the module calls it at every start-up. */
public final class Environment {
    private Environment() {
    }

    public static void initialize(Object activity) {
        if (activity == null)
            throw new IllegalArgumentException("the environment needs the host's activity");
    }
}
