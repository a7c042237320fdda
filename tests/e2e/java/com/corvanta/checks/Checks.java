package com.corvanta.checks;

import com.corvanta.avatar.AvatarModule;
import java.util.function.BooleanSupplier;

/**
 * Drives the module through host classes that misbehave: they throw, close the module from inside its calls, call it
 * from another thread, and drop it unclosed. Prints "checked: WHAT" for each check that holds; the first that does not
 * ends the program with 1.
 */
public final class Checks {
    private static final AvatarModule.Options OPTIONS = new AvatarModule.Options();
    private static String configUrl = "";
    private static AvatarModule module;
    private static int lastId;

    private Checks() {
    }

    public static void main(String[] arguments) {
        for (int i = 0; i + 1 < arguments.length; i += 2) {
            switch (arguments[i]) {
            case "--package" -> OPTIONS.packageFolder = arguments[i + 1];
            case "--data" -> OPTIONS.dataFolder = arguments[i + 1];
            case "--config-url" -> configUrl = arguments[i + 1];
            default -> throw new IllegalArgumentException(arguments[i]);
            }
        }
        OPTIONS.width = 36;
        OPTIONS.height = 64;
        OPTIONS.fixedStep = 0.0333f;
        try {
            hostMethodsThatThrow();
            callsFromAnotherThread();
            closeFromTheHostsClasses();
            droppedWithoutClose();
        } catch (Throwable failure) {
            System.out.println("failed: " + failure);
            failure.printStackTrace();
            System.exit(1);
        }
        System.exit(0);
    }

    private static void hostMethodsThatThrow() {
        start(() -> {
        });
        Host.next(Host.Call.READ_EVENTS, Checks::fail);
        int answer = login();
        module.frame();
        check(Host.queued() == 1, "the command stays queued after ReadEvents threw");
        frameUntil(() -> answered(answer));
        System.out.println("checked: a ReadEvents that throws counts as no events");
        check(Host.ODD_EVENTS.isEmpty(), "envelopes came as " + Host.ODD_EVENTS);
        System.out.println("checked: each envelope comes as a boxed event 10 without a second parameter");

        int lost = login();
        int kept = login();
        Host.next(Host.Call.ON_EVENT, Checks::fail);
        frameUntil(() -> answered(kept));
        check(!answered(lost), "the envelope that onEvent threw on is lost");
        System.out.println("checked: an onEvent that throws loses that one envelope");

        Host.next(Host.Call.SDK_CLIENT, Checks::fail);
        module.pause(true);
        module.frame();
        module.pause(false);
        frameUntil(() -> Host.NOTES.contains("onApplicationPause:false"));
        check(!Host.NOTES.contains("onApplicationPause:true"), "the notification that threw is not noted");
        System.out.println("checked: an SdkClient method that throws leaves the module running");
        module.close();
    }

    private static void callsFromAnotherThread() throws InterruptedException {
        start(() -> {
        });
        boolean[] refused = new boolean[2];
        Thread other = new Thread(() -> {
            try {
                module.frame();
            } catch (IllegalStateException expected) {
                refused[0] = true;
            }
            try {
                module.close();
            } catch (IllegalStateException expected) {
                refused[1] = true;
            }
        });
        other.start();
        other.join();
        check(refused[0] && refused[1], "another thread gets an IllegalStateException");
        module.frame();
        module.close();
        System.out.println("checked: another thread gets an IllegalStateException");
    }

    private static void closeFromTheHostsClasses() {
        start(() -> {
        });
        int answer = login();
        Host.next(Host.Call.ON_EVENT, () -> module.close());
        frameUntil(() -> answered(answer));
        check(Host.NOTES.contains("onDetachContext"), "close from onEvent quits once its frame is over");
        closedModuleDoesNothing();
        System.out.println("checked: close from onEvent frees the module after the frame");

        start(() -> module.close());
        Host.queue("{\"type\":\"System\",\"method\":\"Quit\",\"instanceId\":" + ++lastId + ",\"body\":{}}");
        frameUntil(() -> Host.NOTES.contains("onDetachContext"));
        check(Host.NOTES.indexOf("onDetachContext") == Host.NOTES.lastIndexOf("onDetachContext"), "it quits once");
        closedModuleDoesNothing();
        System.out.println("checked: close from the quit request frees the module after the frame");
    }

    private static void closedModuleDoesNothing() {
        int notes = Host.NOTES.size();
        module.frame();
        module.pause(true);
        module.resize(10, 10);
        module.quit();
        module.close();
        check(module.targetFrameRate() == 0 && module.readFrame().width == 0, "a closed module answers nothing");
        check(Host.NOTES.size() == notes, "a closed module calls no host class");
    }

    private static void droppedWithoutClose() throws InterruptedException {
        start(() -> {
        });
        module = null;
        // The report comes from the cleaner's thread, which the test reads on the standard error.
        for (int i = 0; i < 20; ++i) {
            System.gc();
            Thread.sleep(100);
        }
        System.out.println("dropped: a module left to the cleaner's report");
    }

    private static void start(Runnable onQuitRequested) {
        Host.ENVELOPES.clear();
        Host.NOTES.clear();
        Host.queue("{\"type\":\"System\",\"method\":\"SetAppInfoURL\",\"instanceId\":0,\"body\":{\"url\":\"" + configUrl
                + "\"}}");
        AvatarModule.Created created = AvatarModule.create(OPTIONS, onQuitRequested);
        check(created.module != null, String.valueOf(created.error));
        module = created.module;
        frameUntil(() -> Host.NOTES.contains("on3DInitialized"));
    }

    /** Queues a SetLoginData and gives its id. */
    private static int login() {
        Host.queue("{\"type\":\"User\",\"method\":\"SetLoginData\",\"instanceId\":" + ++lastId
                + ",\"body\":{\"accountId\":\"demo\",\"roleId\":\"demo\",\"lastAvatarId\":\"avatar-1\"}}");
        return lastId;
    }

    private static boolean answered(int id) {
        return Host.ENVELOPES.stream().anyMatch(envelope -> envelope.contains("\"instanceId\":" + id + ","));
    }

    private static void frameUntil(BooleanSupplier done) {
        long end = System.nanoTime() + 120_000_000_000L;
        while (!done.getAsBoolean()) {
            check(System.nanoTime() < end, "timed out");
            module.frame();
            try {
                Thread.sleep(2);
            } catch (InterruptedException interrupted) {
                Thread.currentThread().interrupt();
                return;
            }
        }
    }

    private static void fail() {
        throw new IllegalStateException("thrown by the host's class");
    }

    private static void check(boolean holds, String what) {
        if (!holds)
            throw new AssertionError(what);
    }
}
