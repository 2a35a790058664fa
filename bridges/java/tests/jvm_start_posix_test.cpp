// Start, join and stop of the Java machine; options and class path.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "bridges/java/tests/java_fixture.h"
#include "dbms/java_natives.h"
#include "executive/event_hooks.h"
#include "screen/object_ids.h"

namespace fwjava {
namespace {

std::vector<std::string> words_of(const char *block, int count) {
  std::vector<std::string> w;
  for (int i = 0; i < count; ++i) {
    w.push_back(block);
    block += w.back().size() + 1;
  }
  return w;
}

TEST_F(JavaTest, StartsOnceAndCannotMakeASecondMachine) {
  ASSERT_EQ(jvm_start(), 0);
  JNIEnv *first = env();
  ASSERT_NE(first, nullptr);
  jobject app = jvm_app_peer();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(jvm_peer_id(first, app), JVM_APP_ID);
  EXPECT_NE(jvm_loader_at(1), nullptr);
  EXPECT_EQ(jvm_loader_at(0), nullptr);
  EXPECT_NE(jvm_factory_record(), nullptr);
  EXPECT_NE(bridge_event_hook, nullptr);
  // A second start touches nothing.
  EXPECT_EQ(jvm_start(), 0);
  EXPECT_EQ(env(), first);
  EXPECT_EQ(jvm_app_peer(), app);
  EXPECT_TRUE(fwtest::messages().empty());

  EXPECT_EQ(jvm_stop(), 0);
  EXPECT_EQ(jvm_running(), 0);
  EXPECT_EQ(env(), nullptr);
  EXPECT_EQ(bridge_event_hook, nullptr);
  // The machine was destroyed: the process cannot have another.
  EXPECT_EQ(jvm_start(), -1);
  EXPECT_TRUE(shown(JV_INIT_JVM));
  EXPECT_EQ(jvm_running(), 0);
}

TEST_F(JavaTest, LibraryFailures) {
  {
    // No SMJAVALIBRARY and no default library on the search path: silent.
    fw::test::EnvGuard none("SMJAVALIBRARY", nullptr);
    fw::test::EnvGuard path("LD_LIBRARY_PATH", tmp_.path().c_str());
    EXPECT_EQ(jvm_start(), -1);
    EXPECT_TRUE(fwtest::messages().empty());
    EXPECT_EQ(jvm_running(), 0);
  }
  const std::string missing = tmp_ / "nojvm.so";
  fw::test::EnvGuard named("SMJAVALIBRARY", missing.c_str());
  EXPECT_EQ(jvm_start(), -1);
  EXPECT_TRUE(shown(JV_LOAD_DLL, missing));
  EXPECT_EQ(jvm_running(), 0);
}

TEST_F(JavaTest, JoinsAMachineAlreadyRunning) {
  void *lib = dlopen(FW_JAVA_LIBJVM, RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(lib, nullptr);
  auto create = reinterpret_cast<jint(JNICALL *)(JavaVM **, void **, void *)>(dlsym(lib, "JNI_CreateJavaVM"));
  ASSERT_NE(create, nullptr);
  std::string cp = std::string("-Djava.class.path=") + FW_ZUV5_JAR + ":" + FW_JAVA_TEST_JAR;
  JavaVMOption options[] = {{const_cast<char *>(cp.c_str()), nullptr},
                            {const_cast<char *>("-Dfwtest.maker=test"), nullptr}};
  JavaVMInitArgs args{JNI_VERSION_1_2, 2, options, JNI_FALSE};
  JavaVM *vm = nullptr;
  void *test_env = nullptr;
  ASSERT_EQ(create(&vm, &test_env, &args), JNI_OK);

  ASSERT_EQ(jvm_start(), 0);
  JavaVM *joined = nullptr;
  ASSERT_EQ(env()->GetJavaVM(&joined), 0);
  EXPECT_EQ(joined, vm);
  EXPECT_EQ(call_static_text("java/lang/System", "getProperty", "fwtest.maker"), "test");
}

TEST_F(JavaTest, MachineArgumentsComeFromTheOptionText) {
  write_ini("SMJVMOPT=-Dfwtest.opt=\"a b\" -Dfwtest.second=c\\ d\n");
  fw::test::EnvGuard ignored("SMJVMOPT", "-Dfwtest.opt=environment");
  ASSERT_EQ(jvm_start(), 0);
  EXPECT_EQ(call_static_text("java/lang/System", "getProperty", "fwtest.opt"), "a b");
  EXPECT_EQ(call_static_text("java/lang/System", "getProperty", "fwtest.second"), "c d");
  const std::string cp = call_static_text("java/lang/System", "getProperty", "java.class.path");
  EXPECT_NE(cp.find(FW_JAVA_TEST_JAR), std::string::npos) << cp;
  EXPECT_NE(cp.find(FW_ZUV5_JAR), std::string::npos) << cp;
}

TEST_F(JavaTest, OptionWords) {
  struct Case {
    const char *text;
    std::vector<std::string> words;  // after the class path option
  } cases[] = {
      {"-Xmx64m \"-Dx=a b\" 'q\"r' c\\ d", {"-Xmx64m", "-Dx=a b", "q\"r", "c d"}},
      {"", {}},
      {nullptr, {}},
      {" \t\"\" ''  x", {"x"}},
      {"a\\", {"a\\"}},
      {"'a\tb'\"c\"", {"a\tbc"}},
  };
  const std::string path_option = std::string("-Djava.class.path=") + FW_JAVA_TEST_JAR;
  for (const Case &c : cases) {
    int count = -1;
    char *block = jvm_split_options(c.text, &count);
    ASSERT_NE(block, nullptr);
    std::vector<std::string> got = words_of(block, count);
    std::free(block);
    ASSERT_EQ(got.size(), c.words.size() + 1) << (c.text ? c.text : "(null)");
    EXPECT_EQ(got[0].rfind(path_option, 0), 0u) << got[0];
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), c.words) << (c.text ? c.text : "(null)");
  }
}

// The option text is read into a buffer of 128 bytes that doubles until the
// value fits; a class path from the initialisation file is cut to 2046
// characters. Lengths around each bound come back whole (or cut there).
TEST_F(JavaTest, OptionTextAndClassPathAtTheirBounds) {
  for (size_t n : {126u, 127u, 128u, 129u, 254u, 255u, 256u, 257u, 1000u}) {
    const std::string value = "-D" + std::string(n - 2, 'o');
    write_ini("SMJVMOPT=" + value + "\n");
    char *text = jvm_option_text();
    ASSERT_NE(text, nullptr) << n;
    EXPECT_EQ(std::string(text), value) << n;
    std::free(text);
  }
  fw::test::EnvGuard e("CLASSPATH", nullptr);
  const std::string jar = std::string(FW_SHARE_DIR) + "/config/zuv5.jar";
  for (size_t n : {2045u, 2046u, 2047u}) {
    const std::string value = "/" + std::string(n - 1, 'c');
    write_ini("CLASSPATH=" + value + "\n");
    char *path = jvm_class_path(nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), value.substr(0, 2046) + ":" + jar) << n;
    std::free(path);
  }
}

TEST_F(JavaTest, ClassPathParts) {
  const std::string jar = std::string(FW_SHARE_DIR) + "/config/zuv5.jar";
  struct Case {
    const char *ini;  // CLASSPATH of the initialisation file
    const char *env;
    const char *initial;
    std::string expected;
  } cases[] = {
      {";", "/env/x.jar", nullptr, jar},
      {"", "/env/x.jar", nullptr, "/env/x.jar:" + jar},
      {"/ini/a.jar", "/env/x.jar", "/first", "/first:/ini/a.jar:" + jar},
      {"", nullptr, "", jar},
  };
  for (const Case &c : cases) {
    write_ini(std::string("CLASSPATH=") + c.ini + "\n");
    fw::test::EnvGuard e("CLASSPATH", c.env);
    char *path = jvm_class_path(c.initial);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path, c.expected);
    EXPECT_EQ(std::string(std::getenv("CLASSPATH")), c.expected);
    std::free(path);
  }
}

TEST_F(JavaTest, FactoryMustImplementTheInterface) {
  fw::test::EnvGuard f("SMJAVAFACTORY", "fwtest.NotAFactory");
  EXPECT_EQ(jvm_start(), -1);
  EXPECT_TRUE(shown(JV_NO_ASSIGN, "fwtest.NotAFactory"));
  EXPECT_TRUE(shown(JV_NO_ASSIGN, "com.stelmaran.jni.FactoryInterface"));
  EXPECT_EQ(jvm_running(), 0);
  EXPECT_EQ(bridge_event_hook, nullptr);
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_ENV, nullptr), -1);
}

TEST_F(JavaTest, PeersLiveAsLongAsTheirObjects) {
  ASSERT_EQ(jvm_start(), 0);
  scr_record *s = fwtest::new_screen();
  const int id = obj_id_of(0, s);
  ASSERT_GT(id, 0);
  jobject peer = jvm_peer_of(id);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(jvm_peer_of(id), peer);
  EXPECT_EQ(jvm_peer_id(env(), peer), id);
  jclass screen_class = env()->FindClass("com/stelmaran/jni/Screen");
  EXPECT_TRUE(env()->IsInstanceOf(peer, screen_class));
  env()->DeleteLocalRef(screen_class);

  EXPECT_EQ(jvm_peer_of(id + 100000), nullptr);
  EXPECT_TRUE(shown(JV_NO_OBJECT, std::to_string(id + 100000)));

  // Destroying the object drops the peer's global reference: only a weak
  // one of the test's is left, and the collector clears it.
  jweak weak = env()->NewWeakGlobalRef(peer);
  obj_teardown(s);
  jclass system = env()->FindClass("java/lang/System");
  env()->CallStaticVoidMethod(system, env()->GetStaticMethodID(system, "gc", "()V"));
  env()->DeleteLocalRef(system);
  EXPECT_TRUE(env()->IsSameObject(weak, nullptr));
  env()->DeleteWeakGlobalRef(weak);
  fwtest::free_screen(s);
}

// An outside application-server layer's middleware hook: its answer to a
// loader's set-up (op 35) and what it was handed.
struct Middleware {
  int loader_answer = 0;
  struct Told {
    int index;
    jvm_loader *record;
    bool had_instance;     // the record came with its Loader instance
    bool loader1_stored;   // the bridge had already stored a loader 1
  };
  std::vector<Told> loaders;
  std::vector<jvm_host_record> hosts;  // op 21 at registration
};
Middleware &middleware() {
  static Middleware m;
  return m;
}
int middleware_hook(int op, ...) {
  va_list ap;
  va_start(ap, op);
  int answer = 0;
  if (op == JVM_MW_LOADER) {
    const int index = va_arg(ap, int);
    auto *l = va_arg(ap, jvm_loader *);
    middleware().loaders.push_back({index, l, l && l->instance, jvm_loader_at(1) != nullptr});
    answer = middleware().loader_answer;
  } else if (op == JVM_MW_REGISTER) {
    middleware().hosts.push_back(*va_arg(ap, jvm_host_record *));
  }
  va_end(ap);
  return answer;
}

TEST_F(JavaTest, AMiddlewareLayerRefusingTheLoaderFailsTheStart) {
  middleware() = {};
  middleware().loader_answer = -1;
  jvm_middleware_hook = &middleware_hook;
  EXPECT_EQ(jvm_start(), -1);
  jvm_middleware_hook = nullptr;
  ASSERT_EQ(middleware().loaders.size(), 1u);
  EXPECT_EQ(middleware().loaders[0].index, 1);
  EXPECT_TRUE(middleware().loaders[0].had_instance);
  EXPECT_FALSE(middleware().loaders[0].loader1_stored);
  // Stopped again: no loader, no factory, no registration reached the layer.
  EXPECT_EQ(jvm_running(), 0);
  EXPECT_EQ(jvm_loader_at(1), nullptr);
  EXPECT_EQ(jvm_factory_record(), nullptr);
  EXPECT_TRUE(middleware().hosts.empty());
  EXPECT_EQ(bridge_event_hook, nullptr);
}

TEST_F(JavaTest, AMiddlewareLayerTakingTheLoaderLeavesNoLoaderToJoin) {
  middleware() = {};
  middleware().loader_answer = 1;
  jvm_middleware_hook = &middleware_hook;
  ASSERT_EQ(jvm_start(), 0);
  ASSERT_EQ(middleware().loaders.size(), 1u);
  const Middleware::Told told = middleware().loaders[0];
  EXPECT_EQ(told.index, 1);
  EXPECT_TRUE(told.had_instance);
  // The bridge kept no loader 1 and skipped the join, yet the factory, the
  // application's peer and the natives are in place.
  EXPECT_EQ(jvm_loader_at(1), nullptr);
  EXPECT_NE(jvm_factory_record(), nullptr);
  ASSERT_NE(jvm_app_peer(), nullptr);
  ASSERT_EQ(middleware().hosts.size(), 1u);
  EXPECT_EQ(middleware().hosts[0].hook, &jvm_host_hook);
  EXPECT_TRUE(env()->IsSameObject(static_cast<jobject>(middleware().hosts[0].monitor), jvm_app_peer()));
  // The record the layer took is a working loader.
  jstring name = env()->NewStringUTF("fwtest.Recorder");
  jobject cls = env()->CallObjectMethod(told.record->instance, told.record->load_class, name, JNI_TRUE);
  EXPECT_FALSE(env()->ExceptionCheck());
  EXPECT_NE(cls, nullptr);
  // Asking the bridge to join again sets a loader up again, as none is kept.
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_ATTACH), 0);
  EXPECT_EQ(middleware().loaders.size(), 2u);
  EXPECT_EQ(jvm_loader_at(1), nullptr);
  jvm_middleware_hook = nullptr;
  for (const Middleware::Told &t : middleware().loaders) {
    env()->DeleteGlobalRef(t.record->instance);
    env()->DeleteGlobalRef(t.record->cls);
    std::free(t.record);
  }
  env()->DeleteLocalRef(name);
  if (cls) env()->DeleteLocalRef(cls);
}

}  // namespace
}  // namespace fwjava
